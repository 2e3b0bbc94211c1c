#pragma once

// Receipt printer: settings, activation, a tag-driven text buffer, a logo
// printed from a bitmap, printing and deactivation. Texts are UTF-8.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QByteArray;
class QIODevice;

// Printer models. The settings file stores the ordinal, so the order is fixed.
enum class PosPrinterModelo : int {
    ppTexto = 0,
    ppEscPosEpson = 1,
    ppEscBematech = 2,
    ppEscDaruma = 3,
    ppEscVox = 4,
    ppEscDiebold = 5,
    ppEscEpsonP2 = 6,
    ppCustomPos = 7,
    ppEscPosStar = 8,
    ppEscZJiang = 9,
    ppEscGPrinter = 10,
    ppEscDatecs = 11,
    ppEscSunmi = 12,
    ppExterno = 13,
};

// Code pages. The settings file stores the ordinal, so the order is fixed.
enum class PosPaginaCodigo : int {
    pcNone = 0,
    pc437 = 1,
    pc850 = 2,
    pc852 = 3,
    pc860 = 4,
    pcUTF8 = 5,
    pc1252 = 6,
};

// Names of the enumerations' values, indexed by ordinal ("ppTexto" ...,
// "pcNone" ...), for the lists of the configuration window.
const std::vector<std::string>& posprinter_nomes_modelos();
const std::vector<std::string>& posprinter_nomes_paginas_codigo();

// Serial ports and USB printers present on this machine, as device paths.
std::vector<std::string> posprinter_portas();

// Makes a text print exactly as written, even when it looks like a tag
// (a customer called "</corte_total>" must not cut the paper). Line breaks
// are kept and still start new printed lines; a tab prints as a blank and
// any other control character as "?", so none reaches the printer as a
// command.
std::string posprinter_literal(const std::string& texto);

// Raised by printing operations (not by activation, which reports through
// its result and UltimoErro()).
class PosPrinterErro : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The lines to print. Setting the text splits it at line breaks
// (carriage return, line feed or both); a final line break adds no line.
class PosPrinterBuffer {
public:
    void setText(const std::string& texto);
    std::string text() const;  // lines joined by "\r\n"
    void add(const std::string& linha);
    void clear();
    int count() const;
    const std::vector<std::string>& linhas() const;

private:
    std::vector<std::string> linhas_;
};

// Bar-code, QR-code and stored-logo settings. They are accepted so callers can
// set them, but no tag of this printer prints bar codes, QR codes or stored
// logos, so they change no output.
struct PosPrinterConfigBarras {
    bool MostrarCodigo = true;
    int LarguraLinha = 0;
    int Altura = 0;
};
struct PosPrinterConfigQRCode {
    int Tipo = 2;
    int LarguraModulo = 4;
    int ErrorLevel = 0;
};
struct PosPrinterConfigLogo {
    int KeyCode1 = 32;
    int KeyCode2 = 32;
    int FatorX = 1;
    int FatorY = 1;
};

// Port forms: an absolute path (a device such as /dev/usb/lp0 or /dev/ttyUSB0,
// or a plain file, which is appended to) or "TCP:host:port" for a network
// printer taking raw data (the port defaults to 9100).
//
// Settings are taken at activation; change them, then call Ativar again.
class PosPrinter {
public:
    PosPrinter();
    ~PosPrinter();
    PosPrinter(const PosPrinter&) = delete;
    PosPrinter& operator=(const PosPrinter&) = delete;

    std::string Porta;
    PosPrinterModelo Modelo = PosPrinterModelo::ppTexto;
    std::string ArqLOG;              // when set, every block sent is appended to it too
    int LinhasBuffer = 0;            // send every this many lines; 0: the whole job at once
    int LinhasEntreCupons = 0;       // line feeds before each cut
    int EspacoEntreLinhas = 0;       // 0: the printer's default line spacing, else dots
    int ColunasFonteNormal = 42;     // characters per line in the normal font
    bool ControlePorta = false;      // true: the port is open only while sending
    bool CortaPapel = true;          // false: the cut tag cuts nothing
    bool TraduzirTags = true;        // false: tags print as written
    bool IgnorarTags = false;        // true: tags are dropped without effect
    PosPaginaCodigo PaginaDeCodigo = PosPaginaCodigo::pc850;
    PosPrinterConfigBarras ConfigBarras;
    PosPrinterConfigQRCode ConfigQRCode;
    PosPrinterConfigLogo ConfigLogo;
    PosPrinterBuffer Buffer;

    // Opens the port with the current settings (closing it first when already
    // active). Never throws: on failure returns false, stays inactive and
    // UltimoErro() says why.
    bool Ativar();
    bool Ativo() const;
    void Desativar();
    const std::string& UltimoErro() const;

    // Prints an image (any format QImage reads, a bitmap in practice) at once
    // as a raster image, black where a pixel is darker than mid grey; wider
    // images are scaled down to the paper's width. A plain-text printer
    // prints nothing. Throws PosPrinterErro when inactive, on an unreadable
    // image or when sending fails. The device is read from its current
    // position to its end.
    void ImprimirImagemStream(QIODevice& stream);
    void ImprimirImagemStream(const QByteArray& imagem);

    // Prints the buffer's lines, then the lines of texto_extra, each ending
    // in a line feed (except a line that ends by cutting the paper); then one
    // more line feed when pula_linha is set; the whole `copias` times. Tags
    // are decoded when decodificar_tags is set (and TraduzirTags allows);
    // text is converted to the code page when codificar_pagina is set, else
    // sent as UTF-8. The buffer is cleared afterwards. Throws PosPrinterErro
    // when inactive or when sending fails.
    void Imprimir(const std::string& texto_extra = {}, bool pula_linha = false,
                  bool decodificar_tags = true, bool codificar_pagina = true, int copias = 1);

private:
    struct Estado;
    std::unique_ptr<Estado> d;
    std::string erro_;
};
