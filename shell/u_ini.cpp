/*
 * Settings are read through SimpleIni and written by a line editor of its own, so a write touches
 * one line. A read loads the whole file on each call. A write reads the raw bytes, sets aside a
 * byte-order mark, splits the text into lines that keep their own line ends, finds the key's last
 * line in the section, then changes that value or inserts a line, and puts a complete new file in
 * place. The path override and the failure notice are shared state: define_caminho_ini resets the
 * notice, and each successful write re-arms it.
 */
#include "shell/u_ini.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
// Keys and values are handled as UTF-8 bytes as they stand.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace {
// Empty until define_caminho_ini sets it; while it is non-empty, caminho_ini returns it instead of
// the executable's path.
QString& caminho_definido() {
    static QString c;
    return c;
}

// aviso is the notice given to define_aviso_falha_ini; pendente keeps the text of a failure that
// happened while no notice was set, until one is set.
struct AvisoFalha {
    std::function<void(const QString&)> aviso;
    QString pendente;
    bool avisada = false;  // this run of failures was already reported
};
AvisoFalha& aviso_falha() {
    static AvisoFalha a;
    return a;
}

// Only the first failure of a run gets through: avisada stays set until a write succeeds or the
// path changes, and until then later failures return here at once. The message names the current
// caminho_ini.
void falhou(const QString& motivo) {
    auto& a = aviso_falha();
    if (a.avisada) return;
    a.avisada = true;
    const QString texto = QString::fromUtf8("Não foi possível gravar o arquivo de configuração \"%1\": %2")
                              .arg(QDir::toNativeSeparators(caminho_ini()), motivo);
    if (a.aviso) {
        a.aviso(texto);
    } else {
        a.pendente = texto;
        qWarning("%s", qUtf8Printable(texto));
    }
}

// SetUnicode with SI_NO_CONVERSION keeps UTF-8 bytes as they are. A load error counts as success
// only when the file does not exist, so a missing file reads as empty, while an existing file that
// cannot be read makes le_ini return its default.
bool carrega(CSimpleIniA& ini, const QString& caminho) {
    ini.SetUnicode(true);
    ini.SetMultiKey(false);
    ini.SetMultiLine(false);
    ini.SetQuotes(true);
    const SI_Error rc = ini.LoadFile(caminho.toLocal8Bit().constData());
    // A missing file is an empty settings file.
    return rc >= 0 || !QFileInfo::exists(caminho);
}

// ---- the line editor used by writes -----------------------------------------
// It reads the lines the way the reader above does (comment lines start with
// ";" or "#", names compare without regard to ASCII letter case, blanks are
// trimmed, the last of repeated keys counts), so the line it changes is the
// one a read finds.

bool branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Strips spaces, tabs, CR and LF from both ends; a string of blanks only gives an empty string,
// because i reaches f.
std::string apara(const std::string& s) {
    size_t i = 0, f = s.size();
    while (i < f && branco(s[i])) ++i;
    while (f > i && branco(s[f - 1])) --f;
    return s.substr(i, f - i);
}

// Folds only the letters A-Z, so "Geral" equals "GERAL", but a non-ASCII capital and its small
// letter still differ.
bool iguais(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A lone quote character is not a quoted value, because at least two characters are needed.
bool entre_aspas(const std::string& v) { return v.size() >= 2 && v.front() == '"' && v.back() == '"'; }

// A line: its text without the line end, and the line end as it was.
struct Linha {
    std::string texto;
    std::string fim;
};

// Example: "a\r\nb\n" gives {"a","\r\n"} and {"b","\n"}, with no empty last line, because the loop
// stops once i reaches the size. "a\r\nb" gives {"b",""} as its last line, and an empty input
// gives no lines.
std::vector<Linha> divide(const std::string& dados) {
    std::vector<Linha> linhas;
    size_t i = 0;
    while (i < dados.size()) {
        const size_t nl = dados.find('\n', i);
        if (nl == std::string::npos) {
            linhas.push_back({dados.substr(i), ""});
            break;
        }
        size_t fim_texto = nl;
        // The CR is taken into the line end only when it lies inside this line, after i.
        if (fim_texto > i && dados[fim_texto - 1] == '\r') --fim_texto;
        linhas.push_back({dados.substr(i, fim_texto - i), dados.substr(fim_texto, nl + 1 - fim_texto)});
        i = nl + 1;
    }
    return linhas;
}

// The value as written in the file: in quotes when the reader would
// otherwise lose its blanks or its own quotes, or when the line had quotes.
std::string valor_no_arquivo(std::string v, bool tinha_aspas) {
    // A line break would split the value over two lines, so each one becomes a space.
    for (char& c : v)
        if (c == '\r' || c == '\n') c = ' ';
    // Example: " x" is written as "\" x\"", and "\"a\"" as "\"\"a\"\"", so a reader that strips
    // one pair of quotes gets the value back with its blanks and its own quotes.
    const bool precisa = tinha_aspas || entre_aspas(v) || (!v.empty() && (branco(v.front()) || branco(v.back())));
    return precisa ? "\"" + v + "\"" : v;
}

QString texto_errno(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// Appends to dados. A missing file is not an error: dados stays empty and the write creates the
// file. A read cut short by a signal is simply retried.
bool le_arquivo(const std::string& caminho, std::string& dados, QString& erro) {
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        erro = texto_errno(errno);
        return false;
    }
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            erro = texto_errno(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        dados.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// A new file beside the old one, renamed over it once it is complete.
bool substitui_arquivo(const std::string& caminho, const std::string& dados, QString& erro) {
    // mkostemp replaces the XXXXXX with a unique suffix in the same directory, so the later rename
    // stays on one file system and swaps the name in one step.
    std::string modelo = caminho + ".XXXXXX";
    const int fd = ::mkostemp(modelo.data(), O_CLOEXEC);  // created 0600
    if (fd < 0) {
        erro = texto_errno(errno);
        return false;
    }
    const char* p = dados.data();
    size_t resta = dados.size();
    int e = 0;
    // A partial write moves p forward and writes the rest; EINTR retries, and any other error
    // leaves the loop with e set.
    while (resta > 0 && e == 0) {
        const ssize_t n = ::write(fd, p, resta);
        if (n < 0) {
            if (errno != EINTR) e = errno;
            continue;
        }
        p += n;
        resta -= static_cast<size_t>(n);
    }
    // fchmod sets owner read/write whatever mode the file was created with. fsync runs before
    // rename, so the contents are on disk before the name points at them. On any failure the
    // temporary file is removed and the old file stays as it was.
    if (e == 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) e = errno;
    if (e == 0 && ::fsync(fd) != 0) e = errno;
    if (::close(fd) != 0 && e == 0) e = errno;
    if (e == 0 && ::rename(modelo.c_str(), caminho.c_str()) != 0) e = errno;
    if (e != 0) {
        ::unlink(modelo.c_str());
        erro = texto_errno(e);
        return false;
    }
    return true;
}
}  // namespace

// Example: "/opt/p/atende.bin" gives "/opt/p/atende.ini"; completeBaseName drops only the last
// extension.
QString caminho_ini() {
    if (!caminho_definido().isEmpty()) return caminho_definido();
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return exe.absolutePath() + "/" + exe.completeBaseName() + ".ini";
}

// Clearing avisada and pendente makes the first failure on the new path be reported, and drops a
// message still pending from the old path. An empty path brings back the default.
void define_caminho_ini(const QString& caminho) {
    caminho_definido() = caminho;
    aviso_falha().avisada = false;
    aviso_falha().pendente.clear();
}

// A pending text is delivered once, right when a notice is set, and then cleared; setting an empty
// function leaves it pending.
void define_aviso_falha_ini(std::function<void(const QString&)> aviso) {
    auto& a = aviso_falha();
    a.aviso = std::move(aviso);
    if (a.aviso && !a.pendente.isEmpty()) {
        const QString texto = a.pendente;
        a.pendente.clear();
        a.aviso(texto);
    }
}

// A failed load, or a key missing from the section, gives padrao.
QString le_ini(const QString& secao, const QString& chave, const QString& padrao) {
    CSimpleIniA ini;
    if (!carrega(ini, caminho_ini())) return padrao;
    const char* v = ini.GetValue(secao.toUtf8().constData(), chave.toUtf8().constData(), nullptr);
    if (!v) return padrao;
    return QString::fromUtf8(v);
}

// Example: " 42 " reads as 42, while "4.5" or an empty value reads as padrao.
int le_ini_int(const QString& secao, const QString& chave, int padrao) {
    bool ok = false;
    const int v = le_ini(secao, chave).trimmed().toInt(&ok);
    return ok ? v : padrao;
}

// Section and key are trimmed for matching; the value is written as given, apart from its line
// breaks.
bool grava_ini(const QString& secao, const QString& chave, const QString& valor) {
    const std::string caminho = caminho_ini().toLocal8Bit().toStdString();
    const std::string sec = apara(secao.toUtf8().toStdString());
    const std::string key = apara(chave.toUtf8().toStdString());
    const std::string val = valor.toUtf8().toStdString();

    std::string dados;
    QString erro;
    if (!le_arquivo(caminho, dados, erro)) {
        falhou(erro);
        return false;
    }
    const std::string BOM = "\xEF\xBB\xBF";
    // The mark is removed before splitting, so that the first line's header is recognized, and it
    // is written back at the start of the output.
    const bool com_bom = dados.compare(0, BOM.size(), BOM) == 0;
    if (com_bom) dados.erase(0, BOM.size());
    std::vector<Linha> linhas = divide(dados);
    // New lines end as the file's first line does.
    std::string fim_novo = "\n";
    for (const Linha& l : linhas)
        if (!l.fim.empty()) {
            fim_novo = l.fim;
            break;
        }

    int linha_chave = -1;      // the key's last line in the section
    int fim_secao = -1;        // the last line with content of the section's last block
    std::string atual;
    bool atual_aspas = false;
    bool na_secao = false;
    // Each header resets na_secao, so when a section appears in several blocks, fim_secao ends in
    // the last block and linha_chave is the key's last match in any block. Comments inside the
    // section move fim_secao but blank lines do not, so a new key goes right after the last line
    // with content.
    for (int i = 0; i < static_cast<int>(linhas.size()); ++i) {
        const std::string t = apara(linhas[i].texto);
        if (t.empty()) continue;
        if (t[0] == ';' || t[0] == '#') {
            if (na_secao) fim_secao = i;
            continue;
        }
        if (t[0] == '[') {
            const size_t f = t.find(']');
            if (f != std::string::npos) {
                na_secao = iguais(apara(t.substr(1, f - 1)), sec);
                if (na_secao) fim_secao = i;
            }
            continue;
        }
        if (!na_secao) continue;
        fim_secao = i;
        const size_t igual = t.find('=');
        // A line without "=", or one that starts with it, is no key but still counts as the
        // section's content.
        if (igual == std::string::npos || igual == 0) continue;
        if (!iguais(apara(t.substr(0, igual)), key)) continue;
        std::string v = apara(t.substr(igual + 1));
        atual_aspas = entre_aspas(v);
        // The quotes are stripped so that the comparison with val sees what a reader sees.
        if (atual_aspas) v = v.substr(1, v.size() - 2);
        atual = v;
        linha_chave = i;
    }

    // Unchanged: the file is left alone.
    if (linha_chave >= 0 && atual == val) return true;

    if (linha_chave >= 0) {
        // The key and the blanks around the equals sign stay as they were.
        std::string& texto = linhas[linha_chave].texto;
        // The first "=" of the raw text is the one found in the trimmed text, since trimming only
        // removes blanks. Example: "Porta = 3050" with val "3051" becomes "Porta = 3051"; a quoted
        // value stays quoted.
        const size_t igual = texto.find('=');
        size_t ini_valor = igual + 1;
        while (ini_valor < texto.size() && (texto[ini_valor] == ' ' || texto[ini_valor] == '\t')) ++ini_valor;
        texto = texto.substr(0, ini_valor) + valor_no_arquivo(val, atual_aspas);
    } else {
        // The new line is written with the key text as it was passed.
        const Linha nova{chave.toUtf8().toStdString() + "=" + valor_no_arquivo(val, false), fim_novo};
        if (fim_secao >= 0) {
            // When the section's last line is the file's last line and has no line end, it gets
            // one, so the new line is not joined to it.
            if (linhas[fim_secao].fim.empty()) linhas[fim_secao].fim = fim_novo;
            linhas.insert(linhas.begin() + fim_secao + 1, nova);
        } else {
            // No such section: a blank last line without a line end is dropped, and any other last
            // line gets a line end. A blank separator line follows unless the file is empty.
            // Example: an empty file becomes "[sec]\nkey=val\n".
            if (!linhas.empty() && linhas.back().fim.empty()) {
                if (apara(linhas.back().texto).empty())
                    linhas.pop_back();
                else
                    linhas.back().fim = fim_novo;
            }
            if (!linhas.empty()) linhas.push_back({"", fim_novo});
            linhas.push_back({"[" + secao.toUtf8().toStdString() + "]", fim_novo});
            linhas.push_back(nova);
        }
    }

    std::string saida = com_bom ? BOM : std::string();
    for (const Linha& l : linhas) saida += l.texto + l.fim;
    if (!substitui_arquivo(caminho, saida, erro)) {
        falhou(erro);
        return false;
    }
    // Re-arms the notice, so the next failure is reported again.
    aviso_falha().avisada = false;
    return true;
}

bool grava_ini_int(const QString& secao, const QString& chave, int valor) {
    return grava_ini(secao, chave, QString::number(valor));
}
