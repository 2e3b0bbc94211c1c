#include "platform/u_posprinter.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <iconv.h>
#include <linux/serial.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char LF = 0x0A;

constexpr int tempo_conexao_ms = 5000;
// A port that takes no byte for this long (a printer switched off, out of
// paper or unplugged, a line nobody reads) fails the print instead of
// freezing the program.
constexpr int tempo_envio_ms = 5000;

// Dots per character of the normal font; the paper's printable width in dots
// follows from the normal font's columns.
constexpr int pontos_por_coluna = 12;

// Served models. The ESC/POS models listed here are treated alike: they take
// the same commands for everything this printer sends (ESC ! print modes,
// GS B inverted, ESC a alignment, ESC t code page, ESC 2 / ESC 3 spacing,
// ESC @ reset, GS V 0 cut, GS v 0 raster image). The other ESC-type models
// use commands of their own for fonts, cuts or code pages, and ppExterno
// drives nothing itself, so those are refused at activation.
bool modelo_escpos(PosPrinterModelo m) {
    return m == PosPrinterModelo::ppEscPosEpson || m == PosPrinterModelo::ppEscZJiang ||
           m == PosPrinterModelo::ppEscGPrinter;
}

// Code-table numbers of ESC t n and the iconv names, by code page.
struct PaginaInfo {
    PosPaginaCodigo pagina;
    int tabela;          // ESC t n; -1: none sent
    const char* iconv;   // nullptr: no iconv conversion
};
constexpr PaginaInfo paginas[] = {
    {PosPaginaCodigo::pcNone, -1, nullptr},
    {PosPaginaCodigo::pc437, 0, "CP437"},
    {PosPaginaCodigo::pc850, 2, "CP850"},
    {PosPaginaCodigo::pc852, 18, "CP852"},
    {PosPaginaCodigo::pc860, 3, "CP860"},
    {PosPaginaCodigo::pcUTF8, -1, nullptr},
    {PosPaginaCodigo::pc1252, 16, "CP1252"},
};

const PaginaInfo* pagina_info(PosPaginaCodigo p) {
    for (const auto& i : paginas)
        if (i.pagina == p) return &i;
    return nullptr;
}

template <typename E>
std::string nome_ordinal(const std::vector<std::string>& nomes, E valor) {
    const int i = static_cast<int>(valor);
    if (i >= 0 && i < static_cast<int>(nomes.size())) return nomes[static_cast<size_t>(i)];
    return std::to_string(i);
}

int utf8_tamanho(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}

int contar_caracteres(const std::string& s) {
    return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string para_ascii(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            r += static_cast<char>(c);
            ++i;
        } else {
            r += '?';
            i += static_cast<size_t>(utf8_tamanho(c));
        }
    }
    return r;
}

std::string minusculas(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

enum class Tag {
    zera, c_liga, c_desliga, e_liga, e_desliga, a_liga, a_desliga, n_liga, n_desliga,
    in_liga, in_desliga, fn, ce_liga, ce_desliga, lf, linha_simples, linha_dupla,
    corte_total,
    menor,  // "<lt>": a literal "<", how posprinter_literal hides tags
};

struct TagNome {
    const char* nome;
    Tag tag;
};
constexpr TagNome tags[] = {
    {"</zera>", Tag::zera},
    {"<c>", Tag::c_liga},           {"</c>", Tag::c_desliga},
    {"<e>", Tag::e_liga},           {"</e>", Tag::e_desliga},
    {"<a>", Tag::a_liga},           {"</a>", Tag::a_desliga},
    {"<n>", Tag::n_liga},           {"</n>", Tag::n_desliga},
    {"<in>", Tag::in_liga},         {"</in>", Tag::in_desliga},
    {"</fn>", Tag::fn},
    {"<ce>", Tag::ce_liga},         {"</ce>", Tag::ce_desliga},
    {"</lf>", Tag::lf},
    {"</linha_simples>", Tag::linha_simples},
    {"</linha_dupla>", Tag::linha_dupla},
    {"</corte_total>", Tag::corte_total},
    {"<lt>", Tag::menor},
};

bool achar_tag(const std::string& candidato, Tag& tag) {
    const std::string m = minusculas(candidato);
    for (const auto& t : tags)
        if (m == t.nome) {
            tag = t.tag;
            return true;
        }
    return false;
}

struct Fonte {
    bool condensada = false;
    bool expandida = false;
    bool dupla_altura = false;
    bool negrito = false;
    bool invertida = false;

    char modo_esc_exclamacao() const {
        return static_cast<char>((condensada ? 0x01 : 0) | (negrito ? 0x08 : 0) |
                                 (dupla_altura ? 0x10 : 0) | (expandida ? 0x20 : 0));
    }
};

std::string erro_sistema(const std::string& texto, int erro) {
    return texto + ": " + std::strerror(erro);
}

// Writes everything, retrying on interruptions and short writes. The port is
// non-blocking: a wait for room that lasts tempo_envio_ms fails with
// ETIMEDOUT.
bool escrever_tudo(int fd, bool socket, const char* dados, size_t n, int& erro) {
    while (n > 0) {
        const ssize_t k = socket ? ::send(fd, dados, n, MSG_NOSIGNAL) : ::write(fd, dados, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p{fd, POLLOUT, 0};
                int r;
                do r = ::poll(&p, 1, tempo_envio_ms);
                while (r < 0 && errno == EINTR);
                if (r == 0) {
                    erro = ETIMEDOUT;
                    return false;
                }
                if (r < 0) {
                    erro = errno;
                    return false;
                }
                // POLLERR or POLLHUP: the next write says what went wrong.
                continue;
            }
            erro = errno;
            return false;
        }
        dados += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// Bytes a terminal still holds for a port that stopped taking them would
// keep close() waiting for them to drain.
void descartar_pendentes(int fd) {
    if (fd >= 0 && ::isatty(fd)) ::tcflush(fd, TCOFLUSH);
}

struct Destino {
    bool tcp = false;
    std::string caminho;
    std::string host;
    std::string servico;
};

bool interpretar_porta(const std::string& porta, Destino& destino, std::string& erro) {
    if (porta.empty()) {
        erro = "Porta da impressora não informada";
        return false;
    }
    if (porta.size() >= 4 && minusculas(porta.substr(0, 4)) == "tcp:") {
        std::string resto = porta.substr(4);
        std::string host, servico = "9100";
        if (!resto.empty() && resto[0] == '[') {  // [IPv6]:port
            const auto fim = resto.find(']');
            if (fim == std::string::npos) {
                erro = "Porta inválida: \"" + porta + "\"";
                return false;
            }
            host = resto.substr(1, fim - 1);
            if (fim + 1 < resto.size()) {
                if (resto[fim + 1] != ':') {
                    erro = "Porta inválida: \"" + porta + "\"";
                    return false;
                }
                servico = resto.substr(fim + 2);
            }
        } else {
            const auto dois_pontos = resto.rfind(':');
            if (dois_pontos == std::string::npos) {
                host = resto;
            } else {
                host = resto.substr(0, dois_pontos);
                servico = resto.substr(dois_pontos + 1);
            }
        }
        const bool numero = !servico.empty() && servico.size() <= 5 &&
                            std::all_of(servico.begin(), servico.end(),
                                        [](char c) { return c >= '0' && c <= '9'; });
        if (host.empty() || !numero || std::stoi(servico) < 1 || std::stoi(servico) > 65535) {
            erro = "Porta inválida: \"" + porta + "\"";
            return false;
        }
        destino.tcp = true;
        destino.host = host;
        destino.servico = servico;
        return true;
    }
    // Only absolute paths: a relative name (or a port name of another system)
    // would quietly create a file wherever the program happens to run.
    if (porta[0] != '/') {
        erro = "Porta inválida: \"" + porta + "\" (use um caminho absoluto ou TCP:host:porta)";
        return false;
    }
    destino.tcp = false;
    destino.caminho = porta;
    return true;
}

int abrir_tcp(const Destino& destino, std::string& erro) {
    addrinfo dica{};
    dica.ai_family = AF_UNSPEC;
    dica.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    const int r = ::getaddrinfo(destino.host.c_str(), destino.servico.c_str(), &dica, &lista);
    if (r != 0) {
        erro = "Não foi possível abrir a porta \"TCP:" + destino.host + ":" + destino.servico +
               "\": " + ::gai_strerror(r);
        return -1;
    }
    int ultimo_erro = ECONNREFUSED;
    int fd = -1;
    for (addrinfo* a = lista; a; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            ultimo_erro = errno;
            continue;
        }
        int c = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (c < 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int k;
            do k = ::poll(&p, 1, tempo_conexao_ms);
            while (k < 0 && errno == EINTR);
            if (k == 0) {
                errno = ETIMEDOUT;
            } else if (k > 0) {
                int so = 0;
                socklen_t len = sizeof so;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so, &len);
                if (so == 0) c = 0;
                errno = so;
            }
        }
        if (c == 0) break;
        ultimo_erro = errno;
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(lista);
    if (fd < 0) {
        erro = erro_sistema("Não foi possível abrir a porta \"TCP:" + destino.host + ":" +
                                destino.servico + "\"",
                            ultimo_erro);
        return -1;
    }
    // Left non-blocking: escrever_tudo bounds every wait.
    return fd;
}

int abrir_arquivo(const std::string& caminho, std::string& erro) {
    // Never create files under /dev: a missing printer must fail, not turn
    // into a regular file where the device should be.
    // Non-blocking, so opening never waits either: a pipe nobody reads
    // fails at once, a serial port does not wait for its carrier.
    int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    if (caminho.rfind("/dev/", 0) != 0) flags |= O_CREAT;
    const int fd = ::open(caminho.c_str(), flags, 0644);
    if (fd < 0) {
        erro = erro_sistema("Não foi possível abrir a porta \"" + caminho + "\"", errno);
        return -1;
    }
    if (::isatty(fd)) {
        // A terminal in its default mode would turn line feeds into CR LF and
        // mangle commands and raster data: raw, no input or output
        // processing, modem lines ignored. The port's speed is kept.
        termios t{};
        if (::tcgetattr(fd, &t) == 0) {
            ::cfmakeraw(&t);
            t.c_cflag |= CLOCAL | CREAD;
            if (::tcsetattr(fd, TCSANOW, &t) != 0) {
                erro = erro_sistema("Não foi possível configurar a porta \"" + caminho + "\"", errno);
                ::close(fd);
                return -1;
            }
        }
    }
    return fd;
}

int abrir_porta(const Destino& destino, std::string& erro) {
    return destino.tcp ? abrir_tcp(destino, erro) : abrir_arquivo(destino.caminho, erro);
}

}  // namespace

const std::vector<std::string>& posprinter_nomes_modelos() {
    static const std::vector<std::string> nomes = {
        "ppTexto",       "ppEscPosEpson", "ppEscBematech", "ppEscDaruma", "ppEscVox",
        "ppEscDiebold",  "ppEscEpsonP2",  "ppCustomPos",   "ppEscPosStar", "ppEscZJiang",
        "ppEscGPrinter", "ppEscDatecs",   "ppEscSunmi",    "ppExterno"};
    return nomes;
}

const std::vector<std::string>& posprinter_nomes_paginas_codigo() {
    static const std::vector<std::string> nomes = {"pcNone", "pc437",  "pc850", "pc852",
                                                   "pc860",  "pcUTF8", "pc1252"};
    return nomes;
}

std::vector<std::string> posprinter_portas() {
    namespace fs = std::filesystem;
    std::vector<std::string> portas;
    auto existe = [](const std::string& p) {
        std::error_code ec;
        return fs::exists(p, ec);
    };
    // Built-in serial ports always have device nodes; only those with a UART
    // behind them count.
    for (int i = 0; i < 64; ++i) {
        const std::string p = "/dev/ttyS" + std::to_string(i);
        if (!existe(p)) continue;
        const int fd = ::open(p.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        serial_struct s{};
        if (::ioctl(fd, TIOCGSERIAL, &s) == 0 && s.type != PORT_UNKNOWN) portas.push_back(p);
        ::close(fd);
    }
    for (const char* prefixo : {"/dev/ttyUSB", "/dev/ttyACM", "/dev/usb/lp", "/dev/lp"})
        for (int i = 0; i < 64; ++i) {
            const std::string p = prefixo + std::to_string(i);
            if (existe(p)) portas.push_back(p);
        }
    return portas;
}

std::string posprinter_literal(const std::string& texto) {
    std::string r;
    r.reserve(texto.size());
    for (char c : texto) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '<')
            r += "<lt>";
        else if (c == '\t')
            r += ' ';
        else if ((u < 0x20 && c != '\r' && c != '\n') || u == 0x7F)
            // A control character has nothing to print and would reach the
            // printer as a command (GS V cuts the paper, ESC @ resets it).
            r += '?';
        else
            r += c;
    }
    return r;
}

// ---------------------------------------------------------------------------

void PosPrinterBuffer::setText(const std::string& texto) {
    linhas_.clear();
    std::string linha;
    for (size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '\r' || c == '\n') {
            linhas_.push_back(linha);
            linha.clear();
            if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
        } else {
            linha += c;
        }
    }
    if (!linha.empty()) linhas_.push_back(linha);
}

std::string PosPrinterBuffer::text() const {
    std::string r;
    for (const auto& l : linhas_) r += l + "\r\n";
    return r;
}

void PosPrinterBuffer::add(const std::string& linha) { linhas_.push_back(linha); }
void PosPrinterBuffer::clear() { linhas_.clear(); }
int PosPrinterBuffer::count() const { return static_cast<int>(linhas_.size()); }
const std::vector<std::string>& PosPrinterBuffer::linhas() const { return linhas_; }

// ---------------------------------------------------------------------------

struct PosPrinter::Estado {
    bool ativo = false;
    int fd = -1;
    Destino destino;

    // Settings in force since activation.
    bool escpos = false;
    PosPaginaCodigo pagina = PosPaginaCodigo::pcNone;
    const PaginaInfo* info = nullptr;
    iconv_t conversor = reinterpret_cast<iconv_t>(-1);
    int colunas_normal = 42;
    int espaco = 0;
    int linhas_entre_cupons = 0;
    bool corta = true;
    bool controle_porta = false;
    std::string arq_log;

    // What the printer was last told, and what the text asks for now. Modes
    // are sent only before something is printed, so a run of tags costs one
    // command.
    Fonte fonte_enviada;
    Fonte fonte;
    bool centro_enviado = false;
    bool centro = false;

    // Position on the current printed line.
    int coluna = 0;          // characters on the line; 0: at its start
    bool quebra = false;     // the next printed thing starts a new line
    bool cortou = false;     // the current buffer line has cut and printed nothing since
    std::string centralizar; // plain text: the centred text waiting for its line's end

    bool codificar = true;
    std::string saida;

    ~Estado() { fechar(); }

    void fechar() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        if (conversor != reinterpret_cast<iconv_t>(-1)) iconv_close(conversor);
        conversor = reinterpret_cast<iconv_t>(-1);
        ativo = false;
    }

    int largura() const {
        if (!escpos) return colunas_normal;
        // Condensed is the small font (3/4 of the normal width per character),
        // expanded doubles the width.
        int c = fonte.condensada ? colunas_normal * 4 / 3 : colunas_normal;
        return fonte.expandida ? c / 2 : c;
    }

    std::string converter(const std::string& s) const {
        if (!codificar || pagina == PosPaginaCodigo::pcUTF8) return s;
        if (pagina == PosPaginaCodigo::pcNone || conversor == reinterpret_cast<iconv_t>(-1))
            return para_ascii(s);
        iconv(conversor, nullptr, nullptr, nullptr, nullptr);
        std::string r;
        char buf[256];
        char* in = const_cast<char*>(s.data());
        size_t in_n = s.size();
        while (in_n > 0) {
            char* out = buf;
            size_t out_n = sizeof buf;
            const size_t k = iconv(conversor, &in, &in_n, &out, &out_n);
            r.append(buf, static_cast<size_t>(out - buf));
            if (k != static_cast<size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // A character the page lacks (or a broken sequence) prints as "?".
            r += '?';
            if (errno == EINVAL) break;
            const size_t pula =
                std::min(in_n, static_cast<size_t>(utf8_tamanho(static_cast<unsigned char>(*in))));
            in += pula;
            in_n -= pula;
        }
        return r;
    }

    void nova_linha() {
        saida += LF;
        coluna = 0;
        quebra = false;
        cortou = false;
    }

    // Everything printed goes through here: a pending line break first, then
    // the alignment (only at a line's start) and the print modes.
    void antes_de_imprimir() {
        if (quebra) nova_linha();
        cortou = false;
        if (!escpos) return;
        if (coluna == 0 && centro != centro_enviado) {
            saida += {ESC, 'a', static_cast<char>(centro ? 1 : 0)};
            centro_enviado = centro;
        }
        if (fonte.modo_esc_exclamacao() != fonte_enviada.modo_esc_exclamacao())
            saida += {ESC, '!', fonte.modo_esc_exclamacao()};
        if (fonte.invertida != fonte_enviada.invertida)
            saida += {GS, 'B', static_cast<char>(fonte.invertida ? 1 : 0)};
        fonte_enviada = fonte;
    }

    void texto(const std::string& s) {
        if (s.empty()) return;
        if (!escpos && centro) {
            centralizar += s;
            return;
        }
        antes_de_imprimir();
        saida += converter(s);
        coluna += contar_caracteres(s);
    }

    // Plain text centres with blanks, once the centred text is complete.
    void soltar_centralizado() {
        if (centralizar.empty()) return;
        std::string s;
        s.swap(centralizar);
        antes_de_imprimir();
        const int margem = std::max(0, (largura() - contar_caracteres(s)) / 2);
        saida += std::string(static_cast<size_t>(margem), ' ') + converter(s);
        coluna += margem + contar_caracteres(s);
    }

    void configurar_pagina_e_espaco() {
        if (!escpos) return;
        if (info && info->tabela >= 0) saida += {ESC, 't', static_cast<char>(info->tabela)};
        if (espaco <= 0)
            saida += {ESC, '2'};
        else
            saida += {ESC, '3', static_cast<char>(std::min(espaco, 255))};
    }

    void linha_horizontal(char c) {
        soltar_centralizado();
        if (coluna > 0) quebra = true;
        antes_de_imprimir();
        const int n = largura();
        saida += std::string(static_cast<size_t>(n), c);
        coluna = n;
        quebra = true;
    }

    void aplicar(Tag tag) {
        switch (tag) {
            case Tag::zera:
                soltar_centralizado();
                fonte = Fonte{};
                centro = false;
                if (escpos) {
                    // ESC @ drops a line not yet printed, so end it first.
                    if (coluna > 0) nova_linha();
                    saida += {ESC, '@'};
                    fonte_enviada = Fonte{};
                    centro_enviado = false;
                    configurar_pagina_e_espaco();
                }
                break;
            case Tag::c_liga: fonte.condensada = true; break;
            case Tag::c_desliga: fonte.condensada = false; break;
            case Tag::e_liga: fonte.expandida = true; break;
            case Tag::e_desliga: fonte.expandida = false; break;
            case Tag::a_liga: fonte.dupla_altura = true; break;
            case Tag::a_desliga: fonte.dupla_altura = false; break;
            case Tag::n_liga: fonte.negrito = true; break;
            case Tag::n_desliga: fonte.negrito = false; break;
            case Tag::in_liga: fonte.invertida = true; break;
            case Tag::in_desliga: fonte.invertida = false; break;
            case Tag::fn: fonte = Fonte{}; break;
            case Tag::ce_liga:
                // Centred text has a line of its own.
                soltar_centralizado();
                if (coluna > 0) quebra = true;
                centro = true;
                break;
            case Tag::ce_desliga:
                soltar_centralizado();
                if (coluna > 0) quebra = true;
                centro = false;
                break;
            case Tag::lf:
                soltar_centralizado();
                nova_linha();
                break;
            case Tag::linha_simples: linha_horizontal('-'); break;
            case Tag::linha_dupla: linha_horizontal('='); break;
            case Tag::corte_total:
                soltar_centralizado();
                if (coluna > 0 || quebra) nova_linha();
                for (int i = 0; i < linhas_entre_cupons; ++i) nova_linha();
                if (escpos && corta) saida += {GS, 'V', 0};
                cortou = true;
                break;
            case Tag::menor: texto("<"); break;
        }
    }

    void linha(const std::string& l, bool decodificar, bool ignorar) {
        cortou = false;
        if (!decodificar && !ignorar) {
            texto(l);
        } else {
            std::string pedaco;
            size_t i = 0;
            while (i < l.size()) {
                if (l[i] == '<') {
                    const auto fim = l.find('>', i);
                    Tag tag;
                    if (fim != std::string::npos && achar_tag(l.substr(i, fim - i + 1), tag)) {
                        texto(pedaco);
                        pedaco.clear();
                        if (tag == Tag::menor)
                            texto("<");
                        else if (decodificar)
                            aplicar(tag);
                        i = fim + 1;
                        continue;
                    }
                }
                pedaco += l[i++];
            }
            texto(pedaco);
        }
        soltar_centralizado();
        if (!(cortou && coluna == 0)) nova_linha();
    }

    void enviar(const std::string& dados) {
        if (dados.empty()) return;
        int erro = 0;
        if (controle_porta) {
            std::string msg;
            const int f = abrir_porta(destino, msg);
            if (f < 0) throw PosPrinterErro(msg);
            const bool ok = escrever_tudo(f, destino.tcp, dados.data(), dados.size(), erro);
            if (!ok) descartar_pendentes(f);
            ::close(f);
            if (!ok) throw PosPrinterErro(erro_sistema("Falha ao enviar para a impressora", erro));
        } else if (!escrever_tudo(fd, destino.tcp, dados.data(), dados.size(), erro)) {
            descartar_pendentes(fd);
            throw PosPrinterErro(erro_sistema("Falha ao enviar para a impressora", erro));
        }
        if (!arq_log.empty()) {
            const int f = ::open(arq_log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            if (f >= 0) {
                escrever_tudo(f, false, dados.data(), dados.size(), erro);
                ::close(f);
            }
        }
    }
};

PosPrinter::PosPrinter() : d(std::make_unique<Estado>()) {}
PosPrinter::~PosPrinter() = default;

bool PosPrinter::Ativar() {
    d->fechar();
    erro_.clear();

    const bool texto = Modelo == PosPrinterModelo::ppTexto;
    if (!texto && !modelo_escpos(Modelo)) {
        erro_ = "Modelo de impressora não suportado: " +
                nome_ordinal(posprinter_nomes_modelos(), Modelo);
        return false;
    }
    const PaginaInfo* info = pagina_info(PaginaDeCodigo);
    // ESC/POS printers need commands of their own for UTF-8 text; a plain
    // text port takes it as it is.
    if (!info || (!texto && PaginaDeCodigo == PosPaginaCodigo::pcUTF8)) {
        erro_ = "Página de código não suportada: " +
                nome_ordinal(posprinter_nomes_paginas_codigo(), PaginaDeCodigo);
        return false;
    }
    if (ColunasFonteNormal < 1) {
        erro_ = "Número de colunas inválido: " + std::to_string(ColunasFonteNormal);
        return false;
    }
    Destino destino;
    if (!interpretar_porta(Porta, destino, erro_)) return false;

    iconv_t conversor = reinterpret_cast<iconv_t>(-1);
    if (info->iconv) {
        conversor = iconv_open(info->iconv, "UTF-8");
        if (conversor == reinterpret_cast<iconv_t>(-1)) {
            erro_ = erro_sistema(std::string("Conversão para ") + info->iconv + " indisponível",
                                 errno);
            return false;
        }
    }
    const int fd = abrir_porta(destino, erro_);
    if (fd < 0) {
        if (conversor != reinterpret_cast<iconv_t>(-1)) iconv_close(conversor);
        return false;
    }
    if (ControlePorta) ::close(fd);

    Estado& e = *d;
    e.fd = ControlePorta ? -1 : fd;
    e.destino = destino;
    e.escpos = !texto;
    e.pagina = PaginaDeCodigo;
    e.info = info;
    e.conversor = conversor;
    e.colunas_normal = ColunasFonteNormal;
    e.espaco = EspacoEntreLinhas;
    e.linhas_entre_cupons = std::max(0, LinhasEntreCupons);
    e.corta = CortaPapel;
    e.controle_porta = ControlePorta;
    e.arq_log = ArqLOG;
    e.fonte = e.fonte_enviada = Fonte{};
    e.centro = e.centro_enviado = false;
    e.coluna = 0;
    e.quebra = e.cortou = false;
    e.centralizar.clear();
    e.ativo = true;
    return true;
}

bool PosPrinter::Ativo() const { return d->ativo; }

void PosPrinter::Desativar() { d->fechar(); }

const std::string& PosPrinter::UltimoErro() const { return erro_; }

void PosPrinter::ImprimirImagemStream(QIODevice& stream) {
    ImprimirImagemStream(stream.readAll());
}

void PosPrinter::ImprimirImagemStream(const QByteArray& imagem) {
    if (!d->ativo) throw PosPrinterErro("Impressora não está ativa");
    QImage img;
    if (!img.loadFromData(imagem) || img.isNull())
        throw PosPrinterErro("Imagem inválida: não foi possível ler o bitmap");
    if (!d->escpos) return;

    const int max_pontos = std::max(8, d->colunas_normal * pontos_por_coluna / 8 * 8);
    if (img.width() > max_pontos) img = img.scaledToWidth(max_pontos, Qt::SmoothTransformation);
    img = img.convertToFormat(QImage::Format_ARGB32);

    const int w = img.width();
    const int h = img.height();
    const int bytes_linha = (w + 7) / 8;
    if (h > 0xFFFF) throw PosPrinterErro("Imagem inválida: altura acima do limite da impressora");

    Estado& e = *d;
    e.saida.clear();
    if (e.quebra || e.coluna > 0) e.nova_linha();
    e.saida += {GS, 'v', '0', 0, static_cast<char>(bytes_linha & 0xFF),
                static_cast<char>(bytes_linha >> 8), static_cast<char>(h & 0xFF),
                static_cast<char>(h >> 8)};
    for (int y = 0; y < h; ++y) {
        const auto* px = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        std::string linha(static_cast<size_t>(bytes_linha), '\0');
        for (int x = 0; x < w; ++x) {
            // Transparent parts count as the white paper behind them.
            const int a = qAlpha(px[x]);
            const int cinza = (qGray(px[x]) * a + 255 * (255 - a)) / 255;
            if (cinza < 128) linha[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
        }
        e.saida += linha;
    }
    std::string dados;
    dados.swap(e.saida);
    e.enviar(dados);
}

void PosPrinter::Imprimir(const std::string& texto_extra, bool pula_linha, bool decodificar_tags,
                          bool codificar_pagina, int copias) {
    if (!d->ativo) throw PosPrinterErro("Impressora não está ativa");
    Estado& e = *d;

    std::vector<std::string> linhas = Buffer.linhas();
    if (!texto_extra.empty()) {
        PosPrinterBuffer extra;
        extra.setText(texto_extra);
        linhas.insert(linhas.end(), extra.linhas().begin(), extra.linhas().end());
    }
    const bool ignorar = IgnorarTags;
    const bool decodificar = decodificar_tags && TraduzirTags && !ignorar;

    e.codificar = codificar_pagina;
    e.saida.clear();
    e.configurar_pagina_e_espaco();
    int desde_envio = 0;
    for (int copia = 0; copia < std::max(1, copias); ++copia) {
        for (const auto& l : linhas) {
            e.linha(l, decodificar, ignorar && decodificar_tags);
            if (LinhasBuffer > 0 && ++desde_envio >= LinhasBuffer) {
                std::string dados;
                dados.swap(e.saida);
                e.enviar(dados);
                desde_envio = 0;
            }
        }
    }
    if (pula_linha) e.nova_linha();
    std::string dados;
    dados.swap(e.saida);
    Buffer.clear();
    e.enviar(dados);
}
