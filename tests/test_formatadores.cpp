// Key-event formatters: key sequences through the plain functions, and a
// few real key, focus and mouse events on a QLineEdit.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "shell/u_formatadores.h"
#include "shell/u_visual.h"
#include "support/cabe_texto.h"
#include "support/teclado.h"

namespace {

// Used as a selection start or an expected caret to mean the text's length, whatever that text
// turns out to be.
const int FIM = -1;  // caret at the end of the text

// "\b" in a key sequence is Backspace.
struct CasoTeclas {
    const char* nome;
    formatador tipo;
    const char* inicial;
    int sel_inicio;   // FIM: caret at the end
    int sel_tamanho;
    const char* teclas;
    const char* texto;
    int caret;        // FIM: at the end
    // The expected length of the selection once the keys are typed; most cases end with none.
    int selecionados = 0;
};

void PrintTo(const CasoTeclas& c, std::ostream* os) { *os << c.nome; }

// Builds an edit state, turning FIM into the text's length. estado("31/12", FIM, 0) puts the caret
// at 5.
estado_edit estado(const QString& texto, int sel_inicio, int sel_tamanho) {
    return {texto, sel_inicio == FIM ? static_cast<int>(texto.size()) : sel_inicio, sel_tamanho};
}

using Funcao = std::function<resultado_tecla(const estado_edit&, QChar)>;

// Both money formatters capture v by reference, so the state that inicia_valor_dec set, and each
// key's changes, carry over from key to key. v must outlive the returned function. The other
// formatters need no state and are returned as plain functions.
Funcao funcao_de(formatador tipo, valor_dec_t& v) {
    switch (tipo) {
    case formatador::valor_centavos:
        return [&v](const estado_edit& e, QChar c) { return formata_valor_centavos(v, e, c); };
    case formatador::valor_virgula:
        return [&v](const estado_edit& e, QChar c) { return formata_valor_virgula(v, e, c); };
    case formatador::data: return formata_data_kp;
    case formatador::cpf: return formata_cpf_kp;
    case formatador::cnpj: return formata_cnpj_kp;
    case formatador::telefone: return formata_telefone_kp;
    case formatador::cep: return formata_cep_kp;
    }
    return {};
}

// Each key goes through the formatter and, unless swallowed, into the edit.
estado_edit digita(const Funcao& f, estado_edit e, const QString& teclas) {
    // A swallowed key leaves the formatter's state as it is. Otherwise the key is applied to the
    // state the formatter returned, which may already have moved the caret or inserted separators.
    for (QChar c : teclas) {
        const resultado_tecla r = f(e, c);
        e = r.engolida ? r.edit : aplica_tecla(r.edit, c);
    }
    return e;
}

class FormatadoresTeclas : public ::testing::TestWithParam<CasoTeclas> {};

TEST_P(FormatadoresTeclas, Sequencia) {
    const CasoTeclas& c = GetParam();
    valor_dec_t v;
    estado_edit e = estado(QString::fromUtf8(c.inicial), c.sel_inicio, c.sel_tamanho);
    // A money edit is always entered before it is typed into.
    if (c.tipo == formatador::valor_centavos || c.tipo == formatador::valor_virgula)
        e = inicia_valor_dec(v, e);
    // The expected caret is resolved against the resulting text, so FIM means the end of whatever
    // text came out.
    const estado_edit r = digita(funcao_de(c.tipo, v), e, QString::fromUtf8(c.teclas));
    EXPECT_EQ(r.texto, QString::fromUtf8(c.texto));
    EXPECT_EQ(r.sel_inicio, c.caret == FIM ? r.texto.size() : c.caret);
    EXPECT_EQ(r.sel_tamanho, c.selecionados);
}

using F = formatador;

// In cents mode digits fill from the right ("123" gives 1,23), and at most nine significant digits
// are kept, so a tenth is dropped. Leading zeros use up none of that limit. Non-digits, including
// non-ASCII digits, are ignored. If only rejected keys are typed, the whole text stays selected.
// In comma mode, digits after the comma go to the decimals and Backspace clears them back to
// ",00". Leading zeros do count there: ten keys starting with nine zeros leave 0,00.
const CasoTeclas casos_dinheiro[] = {
    {"centavos_1", F::valor_centavos, "0,00", 0, 0, "1", "0,01", FIM},
    {"centavos_12", F::valor_centavos, "0,00", 0, 0, "12", "0,12", FIM},
    {"centavos_123", F::valor_centavos, "0,00", 0, 0, "123", "1,23", FIM},
    {"centavos_1234", F::valor_centavos, "0,00", 0, 0, "1234", "12,34", FIM},
    {"centavos_12345", F::valor_centavos, "0,00", 0, 0, "12345", "123,45", FIM},
    {"centavos_backspace", F::valor_centavos, "0,00", 0, 0, "12345\b", "12,34", FIM},
    {"centavos_backspace_primeiro", F::valor_centavos, "75,00", 0, 0, "\b", "0,00", FIM},
    {"centavos_substitui", F::valor_centavos, "75,00", 0, 0, "5", "0,05", FIM},
    {"centavos_nove", F::valor_centavos, "0,00", 0, 0, "999999999", "9.999.999,99", FIM},
    {"centavos_decimo", F::valor_centavos, "0,00", 0, 0, "9999999999", "9.999.999,99", FIM},
    {"centavos_zeros", F::valor_centavos, "0,00", 0, 0, "0000000001", "0,01", FIM},
    {"centavos_letra", F::valor_centavos, "0,00", 0, 0, "1a2", "0,12", FIM},
    {"centavos_so_letra", F::valor_centavos, "5,00", 0, 0, "a,", "5,00", 0, 4},
    {"centavos_digito_unicode", F::valor_centavos, "0,00", 0, 0, "1\u0663", "0,01", FIM},
    {"virgula_12_5", F::valor_virgula, "0,00", 0, 0, "12,5", "12,50", 4},
    {"virgula_12_5_bs", F::valor_virgula, "0,00", 0, 0, "12,5\b", "12,00", 3},
    {"virgula_12_5_bs_bs", F::valor_virgula, "0,00", 0, 0, "12,5\b\b", "12,00", 2},
    {"virgula_volta_inteiro", F::valor_virgula, "0,00", 0, 0, "12,5\b\b3", "123,00", 3},
    {"virgula_duas_decimais", F::valor_virgula, "0,00", 0, 0, "12,55", "12,55", FIM},
    {"virgula_terceira", F::valor_virgula, "0,00", 0, 0, "12,556", "12,55", FIM},
    {"virgula_bs_segunda", F::valor_virgula, "0,00", 0, 0, "12,55\b", "12,50", 4},
    {"virgula_primeira", F::valor_virgula, "7,00", 0, 0, ",", "0,00", 2},
    {"virgula_segunda_virgula", F::valor_virgula, "0,00", 0, 0, "12,,5", "12,50", 4},
    {"virgula_milhoes", F::valor_virgula, "0,00", 0, 0, "1234567,89", "1.234.567,89", FIM},
    {"virgula_decimo", F::valor_virgula, "0,00", 0, 0, "1234567890", "123.456.789,00", 11},
    {"virgula_zeros_contam", F::valor_virgula, "0,00", 0, 0, "0000000005", "0,00", 1},
    {"virgula_letra", F::valor_virgula, "5,00", 0, 0, "x", "5,00", 0, 4},
};
INSTANTIATE_TEST_SUITE_P(Dinheiro, FormatadoresTeclas, ::testing::ValuesIn(casos_dinheiro),
                         [](const auto& i) { return std::string(i.param.nome); });

// Date entry takes digits only and inserts the slashes itself, so typed slashes are swallowed. A
// ninth digit is dropped. A key with the caret in the middle, or with only part of the text
// selected, changes nothing. A full selection is replaced. Three Backspaces on "31/12" leave "31",
// and then "4" gives "31/4".
const CasoTeclas casos_data[] = {
    {"completa", F::data, "", 0, 0, "31122024", "31/12/2024", FIM},
    {"decimo_primeiro", F::data, "", 0, 0, "311220241", "31/12/2024", FIM},
    {"barras_engolidas", F::data, "", 0, 0, "31/12/2024", "31/12/2024", FIM},
    {"letra", F::data, "", 0, 0, "3a1", "31", FIM},
    {"caret_no_meio", F::data, "31/12", 1, 0, "5", "31/12", 1},
    {"tudo_selecionado", F::data, "31/12/2024", 0, 10, "01022025", "01/02/2025", FIM},
    {"parte_selecionada", F::data, "31/12/2024", 0, 2, "0", "31/12/2024", 0, 2},
    {"backspace", F::data, "31/12", FIM, 0, "\b\b\b4", "31/4", FIM},
};
INSTANTIATE_TEST_SUITE_P(Data, FormatadoresTeclas, ::testing::ValuesIn(casos_data),
                         [](const auto& i) { return std::string(i.param.nome); });

// CPF adds dots after the third and sixth digits and a dash after the ninth. CNPJ adds dots after
// the second and fifth, a slash after the eighth and a dash after the twelfth. A letter is
// dropped, but the separator due at that point is still added. Keys always go to the end whatever
// the caret. Three Backspaces on a full CPF remove "5", "3" and the dash; then "9" brings the dash
// back.
const CasoTeclas casos_documento[] = {
    {"cpf_3", F::cpf, "", 0, 0, "111", "111", FIM},
    {"cpf_4", F::cpf, "", 0, 0, "1114", "111.4", FIM},
    {"cpf_6", F::cpf, "", 0, 0, "111444", "111.444", FIM},
    {"cpf_7", F::cpf, "", 0, 0, "1114447", "111.444.7", FIM},
    {"cpf_10", F::cpf, "", 0, 0, "1114447773", "111.444.777-3", FIM},
    {"cpf_completo", F::cpf, "", 0, 0, "11144477735", "111.444.777-35", FIM},
    {"cpf_decimo_segundo", F::cpf, "", 0, 0, "111444777359", "111.444.777-35", FIM},
    {"cpf_letra_poe_ponto", F::cpf, "", 0, 0, "111a", "111.", FIM},
    {"cpf_backspace", F::cpf, "", 0, 0, "11144477735\b\b\b9", "111.444.777-9", FIM},
    {"cpf_caret_no_meio", F::cpf, "111.4", 1, 0, "5", "111.45", FIM},
    {"cnpj_2", F::cnpj, "", 0, 0, "11", "11", FIM},
    {"cnpj_letra_poe_ponto", F::cnpj, "", 0, 0, "11a", "11.", FIM},
    {"cnpj_3", F::cnpj, "", 0, 0, "112", "11.2", FIM},
    {"cnpj_5", F::cnpj, "", 0, 0, "11222", "11.222", FIM},
    {"cnpj_6", F::cnpj, "", 0, 0, "112223", "11.222.3", FIM},
    {"cnpj_9", F::cnpj, "", 0, 0, "112223330", "11.222.333/0", FIM},
    {"cnpj_12", F::cnpj, "", 0, 0, "112223330001", "11.222.333/0001", FIM},
    {"cnpj_13", F::cnpj, "", 0, 0, "1122233300018", "11.222.333/0001-8", FIM},
    {"cnpj_completo", F::cnpj, "", 0, 0, "11222333000181", "11.222.333/0001-81", FIM},
    {"cnpj_decimo_quinto", F::cnpj, "", 0, 0, "112223330001819", "11.222.333/0001-81", FIM},
};
INSTANTIATE_TEST_SUITE_P(Documento, FormatadoresTeclas, ::testing::ValuesIn(casos_documento),
                         [](const auto& i) { return std::string(i.param.nome); });

// Ten phone digits show as 4+4 and eleven as 5+4. Backspace from eleven reflows to the ten-digit
// layout. A lone "(" is cleared by the next digit, and the space after ")" is added when the digit
// is typed. CEP takes eight digits with a dash after the fifth; four Backspaces remove "678" and
// then the dash.
const CasoTeclas casos_telefone_cep[] = {
    {"fixo", F::telefone, "", 0, 0, "1198765432", "(11) 9876-5432", FIM},
    {"celular", F::telefone, "", 0, 0, "11987654321", "(11) 98765-4321", FIM},
    {"celular_backspace", F::telefone, "", 0, 0, "11987654321\b", "(11) 9876-5432", FIM},
    {"decimo_segundo", F::telefone, "", 0, 0, "119876543210", "(11) 98765-4321", FIM},
    {"letra_no_fixo_completo", F::telefone, "", 0, 0, "1198765432x", "(11) 98765-432", FIM},
    {"parentese_engolido", F::telefone, "", 0, 0, "(11", "(11", FIM},
    {"so_parentese_esvazia", F::telefone, "(", FIM, 0, "2", "2", FIM},
    {"espaco_apagado", F::telefone, "(11)", FIM, 0, "9", "(11) 9", FIM},
    {"backspace_fixo", F::telefone, "(11) 9876-5432", FIM, 0, "\b", "(11) 9876-543", FIM},
    {"cep", F::cep, "", 0, 0, "12345678", "12345-678", FIM},
    {"cep_nono", F::cep, "", 0, 0, "123456789", "12345-678", FIM},
    {"cep_letra", F::cep, "", 0, 0, "12a34", "1234", FIM},
    {"cep_backspace", F::cep, "12345-678", FIM, 0, "\b\b\b\b", "12345", FIM},
};
INSTANTIATE_TEST_SUITE_P(TelefoneCep, FormatadoresTeclas, ::testing::ValuesIn(casos_telefone_cep),
                         [](const auto& i) { return std::string(i.param.nome); });

// Up, Plus and Equal move forward one day; Down, Minus and Underscore move back one, crossing
// years and leap days (01/03/2024 back gives 29/02/2024). The result selects all ten characters.
// Other keys, impossible dates, partial dates and empty text return the state unchanged.
TEST(FormatadoresData, PassoDeUmDia) {
    const struct {
        const char* texto;
        int tecla;
        const char* esperado;
    } casos[] = {
        {"31/12/2024", Qt::Key_Up, "01/01/2025"},
        {"31/12/2024", Qt::Key_Plus, "01/01/2025"},
        {"31/12/2024", Qt::Key_Equal, "01/01/2025"},
        {"01/01/2025", Qt::Key_Down, "31/12/2024"},
        {"01/01/2025", Qt::Key_Minus, "31/12/2024"},
        {"01/01/2025", Qt::Key_Underscore, "31/12/2024"},
        {"01/03/2024", Qt::Key_Down, "29/02/2024"},
    };
    for (const auto& c : casos) {
        const estado_edit r = incrementa_data_ku(estado(c.texto, FIM, 0), c.tecla);
        EXPECT_EQ(r.texto, c.esperado) << c.texto << " " << c.tecla;
        EXPECT_EQ(r.sel_inicio, 0);
        EXPECT_EQ(r.sel_tamanho, 10);
    }
    // Other keys, and texts that are no date, are left alone.
    const estado_edit e = estado("31/12/2024", 3, 0);
    EXPECT_EQ(incrementa_data_ku(e, Qt::Key_A), e);
    EXPECT_EQ(incrementa_data_ku(e, Qt::Key_Left), e);
    for (const char* t : {"31/02/2024", "31/12", ""}) {
        const estado_edit x = estado(t, FIM, 0);
        EXPECT_EQ(incrementa_data_ku(x, Qt::Key_Up), x) << t;
    }
}

// Entering a money edit stores its trimmed text, empties the typed digits, sets the decimals to
// "00" and resets the state to 0, whatever was left from before. The edit's text is left as it
// was, and the selection starts at 0 with the trimmed text's length.
TEST(FormatadoresDinheiro, EntradaSelecionaEReiniciaOEstado) {
    valor_dec_t v;
    v.digitos_valor_dec = "123";
    v.decimais_valor_dec = "45";
    v.estado_valor_dec = 3;
    const estado_edit r = inicia_valor_dec(v, estado(" 12,50 ", 4, 0));
    EXPECT_EQ(v.texto_valor_dec, "12,50");
    EXPECT_EQ(v.digitos_valor_dec, "");
    EXPECT_EQ(v.decimais_valor_dec, "00");
    EXPECT_EQ(v.estado_valor_dec, 0);
    EXPECT_EQ(r.texto, " 12,50 ");
    EXPECT_EQ(r.sel_inicio, 0);
    EXPECT_EQ(r.sel_tamanho, 5);
}

// ---- a real QLineEdit ----------------------------------------------------------

void tecla(QLineEdit& ed, int key, const QString& texto = QString(),
           Qt::KeyboardModifiers mod = Qt::NoModifier) {
    // Each key is sent as a press and a matching release with the same text, since some formatter
    // work, such as the date step, happens on the release.
    QKeyEvent press(QEvent::KeyPress, key, mod, texto);
    QApplication::sendEvent(&ed, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mod, texto);
    QApplication::sendEvent(&ed, &release);
}

// Backspace goes as Key_Backspace; digits go as Key_0 plus their value; any other character goes
// as the key code of its upper-case form, with its own text.
void digita(QLineEdit& ed, const QString& texto) {
    for (QChar c : texto) {
        if (c == u'\b') tecla(ed, Qt::Key_Backspace, QStringLiteral("\b"));
        else if (c.isDigit()) tecla(ed, Qt::Key_0 + c.digitValue(), QString(c));
        else tecla(ed, c.toUpper().unicode(), QString(c));
    }
}

// Only the focus reason is set, so tests can tell a real entry (Tab, mouse) from the window
// returning to the front.
void foco(QLineEdit& ed, Qt::FocusReason motivo) {
    QFocusEvent ev(QEvent::FocusIn, motivo);
    QApplication::sendEvent(&ed, &ev);
}

void clique(QLineEdit& ed, QPointF pos) {
    QMouseEvent press(QEvent::MouseButtonPress, pos, ed.mapToGlobal(pos), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&ed, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, ed.mapToGlobal(pos), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&ed, &release);
}

// Tab focus selects the whole value, and typed digits then fill from the right. A click selects
// everything again and restarts the value, so "5" gives 0,05. Letters and "-" are swallowed;
// Return still emits returnPressed once. Regaining focus because the window came back restarts
// nothing: "7" and "8" continue 0,05 to 0,57 and then 5,78.
TEST(FormatadoresEdit, DinheiroComFocoCliqueEEnter) {
    QLineEdit ed;
    ed.resize(200, 24);
    ed.setText("0,00");
    liga_formatador(&ed, formatador::valor_centavos);
    int enter = 0;
    QObject::connect(&ed, &QLineEdit::returnPressed, [&] { ++enter; });

    foco(ed, Qt::TabFocusReason);
    EXPECT_EQ(ed.selectedText(), "0,00");
    digita(ed, "123");
    EXPECT_EQ(ed.text(), "1,23");
    EXPECT_EQ(ed.cursorPosition(), 4);

    // The press puts the caret inside the text; the click takes the value
    // afresh, so the next digit starts a new amount.
    clique(ed, QPointF(2, 12));
    EXPECT_EQ(ed.selectedText(), "1,23");
    EXPECT_EQ(valor_dec.texto_valor_dec, "1,23");
    digita(ed, "5");
    EXPECT_EQ(ed.text(), "0,05");

    // Every other key is swallowed, Return is not.
    digita(ed, "a-");
    EXPECT_EQ(ed.text(), "0,05");
    tecla(ed, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(enter, 1);
    EXPECT_EQ(ed.text(), "0,05");

    // The window coming back to the front is not an entry.
    digita(ed, "7");
    foco(ed, Qt::ActiveWindowFocusReason);
    digita(ed, "8");
    EXPECT_EQ(ed.text(), "5,78");
}

// Mouse focus also starts a fresh entry. After "12,5" the caret sits after the typed decimal, at
// 4, and Backspace clears the decimals and moves the caret back before the comma, to 3.
TEST(FormatadoresEdit, VirgulaColocaOCaret) {
    QLineEdit ed;
    ed.setText("0,00");
    liga_formatador(&ed, formatador::valor_virgula);
    foco(ed, Qt::MouseFocusReason);
    digita(ed, "12,5");
    EXPECT_EQ(ed.text(), "12,50");
    EXPECT_EQ(ed.cursorPosition(), 4);
    digita(ed, "\b");
    EXPECT_EQ(ed.text(), "12,00");
    EXPECT_EQ(ed.cursorPosition(), 3);
}

// Typed slashes are swallowed while the separators come out the same. Up steps a day and selects
// the whole date. Keypad "+" steps on its release, so 01/01/2025 becomes 02/01/2025. An
// auto-repeated release is ignored. Home and Delete reach the edit as usual, so Delete at 0
// removes the leading "0".
TEST(FormatadoresEdit, DataComPassoETeclasQuePassam) {
    QLineEdit ed;
    liga_formatador(&ed, formatador::data);
    digita(ed, "31/12/2024");
    EXPECT_EQ(ed.text(), "31/12/2024");

    tecla(ed, Qt::Key_Up);
    EXPECT_EQ(ed.text(), "01/01/2025");
    EXPECT_EQ(ed.selectedText(), "01/01/2025");

    // "+" on the keypad: the character is swallowed, the release steps.
    tecla(ed, Qt::Key_Plus, "+", Qt::KeypadModifier);
    EXPECT_EQ(ed.text(), "02/01/2025");

    // An auto-repeated release does not step again.
    QKeyEvent repetida(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&ed, &repetida);
    EXPECT_EQ(ed.text(), "02/01/2025");

    // Home and Delete reach the edit.
    tecla(ed, Qt::Key_Home);
    EXPECT_EQ(ed.cursorPosition(), 0);
    tecla(ed, Qt::Key_Delete);
    EXPECT_EQ(ed.text(), "2/01/2025");
}

// Backspace reflows the eleven-digit number to the ten-digit layout. Left is passed to the edit
// and moves the caret from the end (14) to 13.
TEST(FormatadoresEdit, TelefoneECelular) {
    QLineEdit ed;
    liga_formatador(&ed, formatador::telefone);
    digita(ed, "11987654321");
    EXPECT_EQ(ed.text(), "(11) 98765-4321");
    digita(ed, "\b");
    EXPECT_EQ(ed.text(), "(11) 9876-5432");
    tecla(ed, Qt::Key_Left);
    EXPECT_EQ(ed.cursorPosition(), 13);
}

// The committed text goes through the formatter key by key: "á" is dropped and "5" and "6" follow
// "1234" with the dash added. An event that only carries pre-edit text changes nothing.
TEST(FormatadoresEdit, TextoDeMetodoDeEntradaPassaPeloFormatador) {
    QLineEdit ed;
    liga_formatador(&ed, formatador::cep);
    digita(ed, "1234");
    // A composed text (a dead key, an on-screen keyboard) is no way around
    // the mask.
    QInputMethodEvent composto(QString(), {});
    composto.setCommitString(QString::fromUtf8("á56"));
    QApplication::sendEvent(&ed, &composto);
    EXPECT_EQ(ed.text(), "12345-6");
    QInputMethodEvent pendente(QStringLiteral("x"), {});
    QApplication::sendEvent(&ed, &pendente);
    EXPECT_EQ(ed.text(), "12345-6");
}

// Binding a second formatter replaces the first, so the CNPJ layout is used. Ctrl+Z is swallowed.
// Unbinding restores plain typing, letters and slashes included.
TEST(FormatadoresEdit, TrocarDeFormatadorEDesligar) {
    QLineEdit ed;
    liga_formatador(&ed, formatador::cpf);
    liga_formatador(&ed, formatador::cnpj);  // replaces, does not stack
    digita(ed, "11222333000181");
    EXPECT_EQ(ed.text(), "11.222.333/0001-81");

    // Paste and undo would bypass the mask; they are swallowed.
    ed.selectAll();
    tecla(ed, Qt::Key_Z, QString(), Qt::ControlModifier);
    EXPECT_EQ(ed.text(), "11.222.333/0001-81");

    desliga_formatador(&ed);
    ed.clear();
    digita(ed, "1a/");
    EXPECT_EQ(ed.text(), "1a/");
}

// ---- control keys, paste and drop at a masked edit -------------------------------

struct CasoMascara {
    const char* nome;
    formatador tipo;
    const char* digitado;  // typed key by key first
    const char* texto;     // what the edit shows then
};

void PrintTo(const CasoMascara& c, std::ostream* os) { *os << c.nome; }

const CasoMascara casos_mascara[] = {
    {"telefone_celular", formatador::telefone, "11987654321", "(11) 98765-4321"},
    {"telefone_fixo", formatador::telefone, "1198765432", "(11) 9876-5432"},
    {"cpf", formatador::cpf, "11144477735", "111.444.777-35"},
    {"cnpj", formatador::cnpj, "11222333000181", "11.222.333/0001-81"},
    {"cep", formatador::cep, "12345678", "12345-678"},
    {"data", formatador::data, "31122024", "31/12/2024"},
    {"centavos", formatador::valor_centavos, "1250", "12,50"},
    {"virgula", formatador::valor_virgula, "12,5", "12,50"},
};

// Each case binds its formatter and clicks into the edit so a money value starts afresh. It then
// types its keys, and setup stops if the text is not exactly the expected one.
class MascaraNoEdit : public ::testing::TestWithParam<CasoMascara> {
protected:
    void SetUp() override {
        ed.resize(200, 24);
        liga_formatador(&ed, GetParam().tipo);
        teclado::ativa(&ed);
        ed.setFocus();
        // Clicked into, as a clerk enters a money edit: its value starts afresh.
        QTest::mouseClick(&ed, Qt::LeftButton, Qt::NoModifier, QPoint(5, 12));
        teclado::digita(&ed, QString::fromUtf8(GetParam().digitado));
        ASSERT_EQ(ed.text(), QString::fromUtf8(GetParam().texto));
    }
    QLineEdit ed;
};

// None of these editing shortcuts may change the masked text, nor may cutting a full selection
// with Ctrl+X.
TEST_P(MascaraNoEdit, ControlKeysChangeNothing) {
    const QString texto = ed.text();
    // Ctrl+H is Backspace's character, not Backspace.
    struct Tecla {
        Qt::Key k;
        Qt::KeyboardModifiers m;
    } teclas[] = {{Qt::Key_H, Qt::ControlModifier}, {Qt::Key_Backspace, Qt::ControlModifier},
                  {Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_Y, Qt::ControlModifier},
                  {Qt::Key_D, Qt::ControlModifier}, {Qt::Key_K, Qt::ControlModifier},
                  {Qt::Key_U, Qt::ControlModifier}, {Qt::Key_W, Qt::ControlModifier}};
    for (const Tecla& t : teclas) {
        teclado::tecla(&ed, t.k, t.m);
        EXPECT_EQ(ed.text(), texto) << t.k;
    }
    // Cutting the selection would take characters out of the mask.
    ed.selectAll();
    teclado::tecla(&ed, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(ed.text(), texto);
}

// The clipboard holds the formatted text, and after clearing the edit each of the three ways of
// pasting must give that text back. In the context-menu case the paste action is found by its
// object name and clicked, and the menu must close afterwards.
TEST_P(MascaraNoEdit, PasteIsTypedThroughTheMaskWhicheverWay) {
    const QString esperado = ed.text();
    const QString colado = ed.text();
    QApplication::clipboard()->setText(colado);
    enum Forma { CtrlV, ShiftInsert, MenuDeContexto };
    for (Forma f : {CtrlV, ShiftInsert, MenuDeContexto}) {
        SCOPED_TRACE(f);
        ed.clear();
        ed.setFocus();
        // A money edit is entered afresh, as by a click.
        QTest::mouseClick(&ed, Qt::LeftButton, Qt::NoModifier, QPoint(5, 12));
        if (f == CtrlV) {
            teclado::tecla(&ed, Qt::Key_V, Qt::ControlModifier);
        } else if (f == ShiftInsert) {
            teclado::tecla(&ed, Qt::Key_Insert, Qt::ShiftModifier);
        } else {
            QContextMenuEvent ce(QContextMenuEvent::Mouse, QPoint(5, 12), ed.mapToGlobal(QPoint(5, 12)));
            QApplication::sendEvent(&ed, &ce);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QAction* colar = nullptr;
            for (QAction* a : menu->actions())
                if (a->objectName() == "edit-paste") colar = a;
            ASSERT_NE(colar, nullptr);
            ASSERT_TRUE(colar->isEnabled());
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(colar).center());
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        }
        EXPECT_EQ(ed.text(), esperado);
    }
}

// Drag-enter and drop events both come back unaccepted and leave the text as it is.
// Middle-clicking with "abcXYZ" in the selection clipboard also changes nothing.
TEST_P(MascaraNoEdit, DroppedAndMiddleClickedTextIsRefused) {
    const QString texto = ed.text();
    QMimeData dados;
    dados.setText(QStringLiteral("abcXYZ"));
    const QPointF ponto(5, 12);
    QDragEnterEvent entra(ponto.toPoint(), Qt::CopyAction | Qt::MoveAction, &dados, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&ed, &entra);
    EXPECT_FALSE(entra.isAccepted());
    QDropEvent solta(ponto, Qt::CopyAction | Qt::MoveAction, &dados, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&ed, &solta);
    EXPECT_FALSE(solta.isAccepted());
    EXPECT_EQ(ed.text(), texto);

    QApplication::clipboard()->setText(QStringLiteral("abcXYZ"), QClipboard::Selection);
    QTest::mouseClick(&ed, Qt::MiddleButton, Qt::NoModifier, ponto.toPoint());
    EXPECT_EQ(ed.text(), texto);
}

INSTANTIATE_TEST_SUITE_P(Formatadores, MascaraNoEdit, ::testing::ValuesIn(casos_mascara),
                         [](const auto& info) { return std::string(info.param.nome); });

// A paste is typed through the mask exactly as the same characters typed key by key, so only
// digits, dots and dashes survive. A whole CPF with spaces around it pastes to the bare formatted
// number.
TEST(FormatadoresEdit, PastedLettersNeverGetPastTheCpfMask) {
    QLineEdit ed;
    liga_formatador(&ed, formatador::cpf);
    teclado::ativa(&ed);
    ed.setFocus();
    QApplication::clipboard()->setText(QStringLiteral("111.444.777abcXYZ"));
    teclado::tecla(&ed, Qt::Key_V, Qt::ControlModifier);
    // The same as typing those characters key by key.
    QLineEdit digitado;
    liga_formatador(&digitado, formatador::cpf);
    teclado::digita(&digitado, QStringLiteral("111.444.777abcXYZ"));
    EXPECT_EQ(ed.text(), digitado.text());
    for (QChar c : ed.text()) EXPECT_TRUE(c.isDigit() || c == u'.' || c == u'-') << ed.text().toStdString();
    // The whole number pasted into the mask.
    ed.clear();
    QApplication::clipboard()->setText(QStringLiteral(" 111.444.777-35 "));
    teclado::tecla(&ed, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(ed.text(), "111.444.777-35");
}

// The longest text each formatter lets a clerk type, and the width an edit
// needs for it: at that width the edit shows it whole, a pixel less cuts it.
TEST(FormatadoresLargura, TheWidthForAMaskShowsItsLongestTextWholeAndNotAPixelLess) {
    const struct {
        formatador tipo;
        const char* texto;
    } casos[] = {
        {formatador::valor_centavos, "9.999.999,99"}, {formatador::valor_virgula, "999.999.999,99"},
        {formatador::data, "99/99/9999"},             {formatador::cpf, "999.999.999-99"},
        {formatador::cnpj, "99.999.999/9999-99"},     {formatador::telefone, "(99) 99999-9999"},
        {formatador::cep, "99999-999"},
    };
    // The application font is saved here and restored after the loop, since each size is set
    // application-wide before the edit is created so that the edit picks it up.
    const QFont antes = QApplication::font();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // texto_mais_longo gives the widest text each mask allows, for example nine integer digits
        // in comma mode and seven in cents mode.
        EXPECT_EQ(texto_mais_longo(c.tipo), c.texto);
        for (int pt : {8, 9, 10, 12}) {
            SCOPED_TRACE(pt);
            QFont f = antes;
            f.setPointSize(pt);
            QApplication::setFont(f);
            QWidget pai;
            auto* ed = new QLineEdit(&pai);
            const int largura = largura_para_formatador(ed, c.tipo);
            pai.resize(largura + 20, 40);
            ed->setGeometry(0, 0, largura, 23);
            pai.show();
            // The text is passed through com_digito_mais_largo with the edit's own font metrics
            // before it is measured.
            ed->setText(com_digito_mais_largo(QString::fromLatin1(c.texto), ed->fontMetrics()));
            EXPECT_EQ(edit_cortado(ed).toStdString(), "");
            // Narrower, the edit itself scrolls the text.
            ed->resize(largura - 1, 23);
            // One pixel narrower, the edit must scroll, which edit_cortado reports with the
            // "(scrolled)" suffix.
            EXPECT_TRUE(edit_cortado(ed).endsWith("(scrolled)")) << edit_cortado(ed).toStdString();
        }
    }
    QApplication::setFont(antes);
}

}  // namespace
