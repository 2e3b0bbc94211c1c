/*
 * Turns text and single keys into QTest key clicks on a widget. digita maps each character to a
 * key and modifiers through tecla_para and sends the character itself as the event text. tecla
 * sends a named key with the text that texto_da_tecla derives for it. espera and ativa wrap QTest
 * waits with one- and two-second limits.
 */
#include "support/teclado.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace teclado {

namespace {

const QString SIMBOLOS_COM_SHIFT = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?");

struct tecla_de_caractere {
    Qt::Key tecla;
    Qt::KeyboardModifiers mods;
};

// Qt::Key_A to Key_Z share their codes with the capital ASCII letters, so 'a' gives Key_A with no
// modifier and 'A' gives Key_A with Shift. Shifted symbols keep their own code and add Shift.
tecla_de_caractere tecla_para(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 'A' && u <= 'Z') return {Qt::Key(u), Qt::ShiftModifier};
    if (u >= 'a' && u <= 'z') return {Qt::Key(u - 'a' + 'A'), Qt::NoModifier};
    if (SIMBOLOS_COM_SHIFT.contains(c)) return {Qt::Key(u), Qt::ShiftModifier};
    if (c.isUpper()) return {Qt::Key(u), Qt::ShiftModifier};
    // Any other character is sent as the code of its capital form, with no modifier.
    return {Qt::Key(c.toUpper().unicode()), Qt::NoModifier};
}

}  // namespace

QString texto_da_tecla(Qt::Key k, Qt::KeyboardModifiers m) {
    if (m & Qt::ControlModifier) {
        // Ctrl with a letter gives the control code 1 to 26: Ctrl+A is 0x01, Ctrl+X is 0x18. Any
        // other key with Ctrl gives no text.
        if (k >= Qt::Key_A && k <= Qt::Key_Z) return QString(QChar(char16_t(k - Qt::Key_A + 1)));
        return QString();
    }
    switch (k) {
    case Qt::Key_Backspace: return QStringLiteral("\b");
    case Qt::Key_Delete: return QString(QChar(0x7f));
    case Qt::Key_Return: return QStringLiteral("\r");
    case Qt::Key_Enter: return QStringLiteral("\r");
    case Qt::Key_Escape: return QString(QChar(0x1b));
    case Qt::Key_Tab: return QStringLiteral("\t");
    case Qt::Key_Space: return QStringLiteral(" ");
    default: break;
    }
    if (m & Qt::AltModifier) return QString();
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return QString(QChar(char16_t((m & Qt::ShiftModifier) ? k : k - Qt::Key_A + 'a')));
    if (k >= Qt::Key_Space && k <= Qt::Key_AsciiTilde) return QString(QChar(char16_t(k)));
    return QString();
}

void tecla(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m) {
    QTest::sendKeyEvent(QTest::Click, w, k, texto_da_tecla(k, m), m);
}

void digita(QWidget* w, const QString& texto) {
    for (qsizetype i = 0; i < texto.size(); ++i) {
        QString caractere(texto.at(i));
        // A surrogate pair goes out as one event carrying both halves, with Key_unknown, since no
        // single key code names it.
        if (texto.at(i).isHighSurrogate() && i + 1 < texto.size()) caractere += texto.at(++i);
        const tecla_de_caractere t = tecla_para(texto.at(i));
        QTest::sendKeyEvent(QTest::Click, w, caractere.size() > 1 ? Qt::Key_unknown : t.tecla, caractere, t.mods);
    }
}

bool espera(const std::function<bool()>& condicao) {
    return QTest::qWaitFor(condicao, 1000);
}

void ativa(QWidget* janela) {
    janela->show();
    QApplication::setActiveWindow(janela);
    janela->activateWindow();
    (void)QTest::qWaitForWindowActive(janela, 2000);
}

}  // namespace teclado
