#include "shell/u_formatadores.h"

#include "shell/u_funcoes.h"
#include "shell/u_visual.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <optional>

valor_dec_t valor_dec;

namespace {

bool digito(QChar c) { return c >= u'0' && c <= u'9'; }

// Digits a money edit takes: 9.999.999,99 is the largest amount.
constexpr int DIGITOS_VALOR_DEC = 9;

// n characters from the 1-based position pos, clipped to the text.
QString copia(const QString& s, int pos, int n) {
    if (pos < 1 || pos > s.size()) return QString();
    return s.mid(pos - 1, n);
}

// Rewriting an edit's text drops its selection and puts the caret at the
// start; each formatter then places the caret itself.
estado_edit com_texto(const QString& texto) { return estado_edit{texto, 0, 0}; }

estado_edit caret_no_fim(estado_edit e) {
    e.sel_inicio = static_cast<int>(e.texto.size());
    e.sel_tamanho = 0;
    return e;
}

estado_edit caret_em(estado_edit e, int pos) {
    e.sel_inicio = std::clamp(pos, 0, static_cast<int>(e.texto.size()));
    e.sel_tamanho = 0;
    return e;
}

// Blanks and control characters, as a plain Trim cuts them.
QString apara(const QString& s) {
    qsizetype ini = 0;
    qsizetype fim = s.size();
    while (ini < fim && s.at(ini).unicode() <= 32) ++ini;
    while (fim > ini && s.at(fim - 1).unicode() <= 32) --fim;
    return s.mid(ini, fim - ini);
}

QString sem(const QString& s, const QString& separadores) {
    QString r;
    r.reserve(s.size());
    for (QChar c : s)
        if (!separadores.contains(c)) r += c;
    return r;
}

}  // namespace

// ---- money ------------------------------------------------------------------

estado_edit inicia_valor_dec(valor_dec_t& v, const estado_edit& e) {
    v.texto_valor_dec = apara(e.texto);
    v.digitos_valor_dec.clear();
    v.decimais_valor_dec = QStringLiteral("00");
    v.estado_valor_dec = 0;
    estado_edit r = e;
    r.sel_inicio = 0;
    r.sel_tamanho = static_cast<int>(std::min(v.texto_valor_dec.size(), e.texto.size()));
    return r;
}

resultado_tecla formata_valor_centavos(valor_dec_t& v, const estado_edit& e, QChar tecla) {
    if (!digito(tecla) && tecla != TECLA_BACKSPACE) return {e, true};
    QString& d = v.digitos_valor_dec;
    if (tecla == TECLA_BACKSPACE) {
        if (!d.isEmpty()) d.chop(1);
    } else if (d.size() < DIGITOS_VALOR_DEC) {
        d += tecla;
    }
    const qint64 n = d.isEmpty() ? 0 : d.toLongLong();
    d = QString::number(n).rightJustified(3, u'0');
    return {caret_no_fim(com_texto(formata_centavos(n))), true};
}

resultado_tecla formata_valor_virgula(valor_dec_t& v, const estado_edit& e, QChar tecla) {
    const bool virgula = tecla == u',';
    const bool apaga = tecla == TECLA_BACKSPACE;
    if (!digito(tecla) && !virgula && !apaga) return {e, true};

    QString& i = v.digitos_valor_dec;
    QString& d = v.decimais_valor_dec;
    int& st = v.estado_valor_dec;
    switch (st) {
    case 0:
        if (virgula) st = 1;
        else if (apaga) { if (!i.isEmpty()) i.chop(1); }
        else if (i.size() < DIGITOS_VALOR_DEC) i += tecla;
        break;
    case 1:
        if (apaga) { d = QStringLiteral("00"); st = 0; }
        else if (!virgula) { d = QString(tecla) + u'0'; st = 2; }
        break;
    case 2:
        if (apaga) { d = QStringLiteral("00"); st = 1; }
        else if (!virgula) { d = QString(d.at(0)) + tecla; st = 3; }
        break;
    case 3:
        if (apaga) { d = QString(d.at(0)) + u'0'; st = 2; }
        break;
    }
    if (i.isEmpty()) i = QStringLiteral("0");

    const qint64 centavos = i.toLongLong() * 100 + d.toInt();
    const estado_edit novo = com_texto(formata_centavos(centavos));
    const int tam = static_cast<int>(novo.texto.size());
    static constexpr int antes_do_fim[] = {3, 2, 1, 0};
    return {caret_em(novo, tam - antes_do_fim[std::clamp(st, 0, 3)]), true};
}

// ---- dates ------------------------------------------------------------------

resultado_tecla formata_data_kp(const estado_edit& e, QChar tecla) {
    if (tecla == TECLA_BACKSPACE) return {e, false};
    if (!digito(tecla)) return {e, true};
    const int tam = static_cast<int>(e.texto.size());
    const bool tudo_selecionado = e.sel_tamanho == tam;  // an empty text counts
    const bool no_fim = e.sel_tamanho == 0 && e.sel_inicio == tam && tam < 10;
    if (!tudo_selecionado && !no_fim) return {e, true};

    const int p = e.sel_inicio;
    if (p == 2 || p == 5) return {caret_em(com_texto(e.texto + u'/'), p + 1), false};
    return {e, false};
}

estado_edit incrementa_data_ku(const estado_edit& e, int tecla) {
    int dias = 0;
    switch (tecla) {
    case Qt::Key_Up:
    case Qt::Key_Plus:   // numeric keypad, or shifted on the main keyboard
    case Qt::Key_Equal:  // the "=+" key unshifted
        dias = 1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Minus:
    case Qt::Key_Underscore:  // the "-_" key shifted
        dias = -1;
        break;
    default:
        return e;
    }
    const QDate data = le_data(e.texto);
    if (!data.isValid()) return e;
    estado_edit r = com_texto(formata_data(data.addDays(dias)));
    r.sel_tamanho = static_cast<int>(r.texto.size());
    return r;
}

// ---- CPF and CNPJ -----------------------------------------------------------

namespace {

QString mascara_cpf(const QString& texto, const QString& d) {
    auto c = [&](int pos, int n) { return copia(d, pos, n); };
    switch (d.size()) {
    case 3: return texto + u'.';
    case 4: return c(1, 3) + u'.' + c(4, 1);
    case 5: return c(1, 3) + u'.' + c(4, 2);
    case 6: return c(1, 3) + u'.' + c(4, 3) + u'.';
    case 7: return c(1, 3) + u'.' + c(4, 3) + u'.' + c(7, 1);
    case 8: return c(1, 3) + u'.' + c(4, 3) + u'.' + c(7, 2);
    case 9: return c(1, 3) + u'.' + c(4, 3) + u'.' + c(7, 3) + u'-';
    case 10: return c(1, 3) + u'.' + c(4, 3) + u'.' + c(7, 3) + u'-' + c(10, 1);
    case 11: return c(1, 3) + u'.' + c(4, 3) + u'.' + c(7, 3) + u'-' + c(10, 2);
    default: return texto;
    }
}

QString mascara_cnpj(const QString& texto, const QString& d) {
    auto c = [&](int pos, int n) { return copia(d, pos, n); };
    const QString ate8 = c(1, 2) + u'.' + c(3, 3) + u'.' + c(6, 3) + u'/';
    switch (d.size()) {
    case 2: return texto + u'.';
    case 3: return c(1, 2) + u'.' + c(3, 1);
    case 4: return c(1, 2) + u'.' + c(3, 2);
    case 5: return c(1, 2) + u'.' + c(3, 3) + u'.';
    case 6: return c(1, 2) + u'.' + c(3, 3) + u'.' + c(6, 1);
    case 7: return c(1, 2) + u'.' + c(3, 3) + u'.' + c(6, 2);
    case 8: return ate8;
    case 9: return ate8 + c(9, 1);
    case 10: return ate8 + c(9, 2);
    case 11: return ate8 + c(9, 3);
    case 12: return ate8 + c(9, 4) + u'-';
    case 13: return ate8 + c(9, 4) + u'-' + c(13, 1);
    case 14: return ate8 + c(9, 4) + u'-' + c(13, 2);
    default: return texto;
    }
}

// The text is laid out again on every key but Backspace, swallowed or not.
resultado_tecla formata_documento(const estado_edit& e, QChar tecla, int limite,
                                  QString (*mascara)(const QString&, const QString&)) {
    if (tecla == TECLA_BACKSPACE) return {e, false};
    const bool engolida = !digito(tecla) || e.texto.size() >= limite;
    const QString digitos = sem(e.texto, QStringLiteral(".-/"));
    return {caret_no_fim(com_texto(mascara(e.texto, digitos))), engolida};
}

}  // namespace

resultado_tecla formata_cpf_kp(const estado_edit& e, QChar tecla) {
    return formata_documento(e, tecla, 14, mascara_cpf);
}

resultado_tecla formata_cnpj_kp(const estado_edit& e, QChar tecla) {
    return formata_documento(e, tecla, 18, mascara_cnpj);
}

// ---- phone and CEP ----------------------------------------------------------

resultado_tecla formata_telefone_kp(const estado_edit& e, QChar tecla) {
    const QString separadores = QStringLiteral(" ()-");
    if (tecla == TECLA_BACKSPACE) {
        if (e.texto.size() != 15) return {e, false};
        // Laid out as a landline with the tenth digit doubled; the Backspace
        // then takes that copy away.
        const QString d = sem(e.texto, separadores);
        const QString novo = u'(' + copia(d, 1, 2) + QStringLiteral(") ") + copia(d, 3, 4) + u'-' +
                             copia(d, 7, 4) + copia(d, 10, 1);
        return {caret_no_fim(com_texto(novo)), false};
    }

    const bool engolida = !digito(tecla) || e.texto.size() >= 15;
    estado_edit r = e;
    if (r.texto.size() == 1) {
        r = r.texto == u"(" ? com_texto(QString()) : caret_no_fim(com_texto(u'(' + r.texto));
    }
    if (r.texto.size() == 3) r = caret_no_fim(com_texto(r.texto + QStringLiteral(") ")));
    if (r.texto.size() == 4) r = caret_no_fim(com_texto(r.texto + u' '));
    if (r.texto.size() == 9) r = caret_no_fim(com_texto(r.texto + u'-'));
    if (r.texto.size() == 14) {
        // Room for an eleventh digit: the hyphen moves one place right.
        const QString d = sem(r.texto, separadores);
        r = caret_no_fim(com_texto(u'(' + copia(d, 1, 2) + QStringLiteral(") ") + copia(d, 3, 5) +
                                   u'-' + copia(d, 8, 3)));
    }
    return {r, engolida};
}

resultado_tecla formata_cep_kp(const estado_edit& e, QChar tecla) {
    if (tecla == TECLA_BACKSPACE) return {e, false};
    const bool engolida = !digito(tecla) || e.texto.size() >= 9;
    if (e.texto.size() == 5) return {caret_no_fim(com_texto(e.texto + u'-')), engolida};
    return {e, engolida};
}

// ---- plain edit -------------------------------------------------------------

estado_edit aplica_tecla(const estado_edit& e, QChar tecla) {
    estado_edit r = e;
    if (tecla == TECLA_BACKSPACE) {
        if (r.sel_tamanho > 0) {
            r.texto.remove(r.sel_inicio, r.sel_tamanho);
        } else if (r.sel_inicio > 0) {
            r.texto.remove(r.sel_inicio - 1, 1);
            --r.sel_inicio;
        }
    } else {
        r.texto.replace(r.sel_inicio, r.sel_tamanho, QString(tecla));
        ++r.sel_inicio;
    }
    r.sel_tamanho = 0;
    return r;
}

// ---- attaching to a QLineEdit -----------------------------------------------

namespace {
// The key through the formatter of that kind.
resultado_tecla formata_com(formatador tipo, valor_dec_t& v, const estado_edit& e, QChar tecla) {
    switch (tipo) {
    case formatador::valor_centavos: return formata_valor_centavos(v, e, tecla);
    case formatador::valor_virgula: return formata_valor_virgula(v, e, tecla);
    case formatador::data: return formata_data_kp(e, tecla);
    case formatador::cpf: return formata_cpf_kp(e, tecla);
    case formatador::cnpj: return formata_cnpj_kp(e, tecla);
    case formatador::telefone: return formata_telefone_kp(e, tecla);
    case formatador::cep: return formata_cep_kp(e, tecla);
    }
    return {e, true};
}
}  // namespace

namespace {

const char* const NOME_FILTRO = "zirmo_formatador";

estado_edit le_estado(const QLineEdit* ed) {
    if (ed->hasSelectedText())
        return {ed->text(), static_cast<int>(ed->selectionStart()),
                static_cast<int>(ed->selectionLength())};
    return {ed->text(), ed->cursorPosition(), 0};
}

void grava_estado(QLineEdit* ed, const estado_edit& antes, const estado_edit& depois) {
    if (depois == antes) return;
    if (ed->text() != depois.texto) ed->setText(depois.texto);
    if (depois.sel_tamanho > 0)
        ed->setSelection(depois.sel_inicio, depois.sel_tamanho);
    else
        ed->setCursorPosition(depois.sel_inicio);
}

// What a key is to a masked edit besides a typed character: a control key
// (Ctrl+H, Ctrl+Z, Ctrl+Backspace ...) that no formatter handles.
constexpr char16_t TECLA_DE_CONTROLE = 0x7F;

// A pasted text longer than any mask is cut here: what lies beyond would only
// be swallowed, one character at a time.
constexpr qsizetype MAXIMO_COLADO = 64;

// The character a key press hands to the formatter, or nothing when the key
// must reach the edit untouched.
std::optional<QChar> caractere_da_tecla(const QKeyEvent* ke) {
    switch (ke->key()) {
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape:
    case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Delete: case Qt::Key_Insert:
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
        return std::nullopt;
    case Qt::Key_Backspace:
        // Ctrl+Backspace would delete a whole word behind the mask's back.
        if (ke->modifiers() & Qt::ControlModifier) return QChar(TECLA_DE_CONTROLE);
        return QChar(TECLA_BACKSPACE);
    default:
        break;
    }
    // Copying and selecting leave the text alone.
    if (ke->matches(QKeySequence::Copy) || ke->matches(QKeySequence::SelectAll))
        return std::nullopt;
    // Other control shortcuts (cut, undo, Ctrl+H, whose character is the
    // Backspace character) and control characters are no typing.
    if ((ke->modifiers() & Qt::ControlModifier) && ke->key() >= Qt::Key_A &&
        ke->key() <= Qt::Key_Z)
        return QChar(TECLA_DE_CONTROLE);
    if (!ke->text().isEmpty()) {
        const QChar c = ke->text().at(0);
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return QChar(TECLA_DE_CONTROLE);
        return c;
    }
    return std::nullopt;
}

class FiltroFormatador : public QObject {
public:
    FiltroFormatador(QLineEdit* edit, formatador tipo) : QObject(edit), edit_(edit), tipo_(tipo) {
        setObjectName(QLatin1String(NOME_FILTRO));
    }

    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (obj != edit_) return false;
        switch (ev->type()) {
        case QEvent::KeyPress:
            return tecla_pressionada(static_cast<QKeyEvent*>(ev));
        case QEvent::ContextMenu:
            menu_de_contexto(static_cast<QContextMenuEvent*>(ev));
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            // A dropped text lands where the mouse lets go, inside the mask;
            // the edit takes none.
            ev->ignore();
            return true;
        case QEvent::MouseButtonPress:
            // The middle button pastes the mouse selection past the mask.
            return static_cast<QMouseEvent*>(ev)->button() == Qt::MiddleButton;
        case QEvent::InputMethod: {
            // Text composed by an input method (dead keys, an on-screen
            // keyboard) goes through the formatter like typed keys; the
            // mask never shows uncommitted text.
            const QString texto = static_cast<QInputMethodEvent*>(ev)->commitString();
            for (QChar c : texto) caractere_digitado(c);
            return true;
        }
        case QEvent::KeyRelease:
            if (tipo_ == formatador::data) tecla_solta(static_cast<QKeyEvent*>(ev));
            return false;
        case QEvent::FocusIn: {
            // Entering the edit, not the window coming back to the front or
            // a popup closing over it.
            const auto motivo = static_cast<QFocusEvent*>(ev)->reason();
            if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason)
                inicia_dinheiro();
            return false;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(ev)->button() == Qt::MiddleButton) return true;
            // The press has already placed the caret; the click takes the
            // value afresh.
            if (static_cast<QMouseEvent*>(ev)->button() == Qt::LeftButton) inicia_dinheiro();
            return false;
        default:
            return false;
        }
    }

private:
    bool dinheiro() const {
        return tipo_ == formatador::valor_centavos || tipo_ == formatador::valor_virgula;
    }

    void inicia_dinheiro() {
        if (!dinheiro()) return;
        const estado_edit antes = le_estado(edit_);
        grava_estado(edit_, antes, inicia_valor_dec(valor_dec, antes));
    }

    resultado_tecla formata(QChar c) {
        const estado_edit antes = le_estado(edit_);
        const resultado_tecla r = formata_com(tipo_, valor_dec, antes, c);
        grava_estado(edit_, antes, r.edit);
        return r;
    }

    bool tecla_pressionada(QKeyEvent* ke) {
        // Ctrl+V and Shift+Insert.
        if (ke->matches(QKeySequence::Paste)) {
            cola();
            return true;
        }
        const std::optional<QChar> c = caractere_da_tecla(ke);
        if (!c) return false;
        if (*c == TECLA_DE_CONTROLE) return true;
        // A key that goes through is inserted by the edit itself.
        return formata(*c).engolida;
    }

    // A pasted text is typed into the mask one character at a time.
    void cola() {
        if (edit_->isReadOnly()) return;
        const QString texto = QApplication::clipboard()->text().left(MAXIMO_COLADO);
        for (QChar c : texto)
            if (c.unicode() >= 0x20 && c.unicode() != 0x7F) caractere_digitado(c);
    }

    // The edit's own menu, its paste going through the mask; undoing would
    // bring back a text the mask never wrote.
    void menu_de_contexto(QContextMenuEvent* ce) {
        QMenu* menu = edit_->createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The entries are known by the key their text shows after a tab.
        auto da_tecla = [](const QAction* a, QKeySequence::StandardKey k) {
            const QString tecla = a->text().section(u'\t', 1);
            return !tecla.isEmpty() && tecla == QKeySequence(k).toString(QKeySequence::NativeText);
        };
        for (QAction* a : menu->actions()) {
            if (da_tecla(a, QKeySequence::Paste)) {
                a->setObjectName(QStringLiteral("edit-paste"));
                disconnect(a, &QAction::triggered, nullptr, nullptr);
                connect(a, &QAction::triggered, this, [this] { cola(); });
            } else if (da_tecla(a, QKeySequence::Undo) || da_tecla(a, QKeySequence::Redo)) {
                a->setEnabled(false);
            }
        }
        menu->popup(ce->globalPos());
    }

    void caractere_digitado(QChar c) {
        if (!formata(c).engolida) edit_->insert(QString(c));
    }

    void tecla_solta(QKeyEvent* ke) {
        if (ke->isAutoRepeat()) return;
        const estado_edit antes = le_estado(edit_);
        grava_estado(edit_, antes, incrementa_data_ku(antes, ke->key()));
    }

    QLineEdit* edit_;
    formatador tipo_;
};

}  // namespace

void desliga_formatador(QLineEdit* edit) {
    const auto filhos = edit->findChildren<QObject*>(QLatin1String(NOME_FILTRO),
                                                     Qt::FindDirectChildrenOnly);
    for (QObject* f : filhos) {
        edit->removeEventFilter(f);
        delete f;
    }
}

void liga_formatador(QLineEdit* edit, formatador tipo) {
    desliga_formatador(edit);
    edit->installEventFilter(new FiltroFormatador(edit, tipo));
}

QString texto_mais_longo(formatador tipo) {
    valor_dec_t v;
    estado_edit e;
    // More nines than any mask holds: each formatter stops at its own length.
    // With the comma typed, the nine digits are all whole reais and two
    // decimals follow.
    const QString teclas = tipo == formatador::valor_virgula ? QStringLiteral("9999999999,99") : QString(20, u'9');
    for (const QChar tecla : teclas) {
        const resultado_tecla r = formata_com(tipo, v, e, tecla);
        e = r.engolida ? r.edit : aplica_tecla(r.edit, tecla);
    }
    return e.texto;
}

int largura_para_formatador(const QLineEdit* edit, formatador tipo) {
    return largura_edit_para(edit, com_digito_mais_largo(texto_mais_longo(tipo), edit->fontMetrics()));
}
