/*
 * All dialogs share one state kept inside a function. In test mode each call records a Registro
 * and takes the front answer of its own queue; otherwise it shows the Qt dialog with a default
 * title and carriage returns turned into line breaks. modo_teste clears every queue and record
 * each time it is called, so a test switches the mode on before it queues answers.
 */
#include "shell/u_mensagens.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QAbstractButton>
#include <QMessageBox>

namespace mensagens {

namespace {
struct Estado {
    bool teste = false;
    std::deque<bool> sim_nao;
    std::deque<std::optional<QString>> textos;
    std::deque<std::function<int(QDialog*)>> modais;
    std::vector<Registro> registros;
};
Estado& estado() {
    static Estado e;
    return e;
}

QString titulo_ou_padrao(const QString& t) {
    // An empty title is replaced by the program's name.
    return t.isEmpty() ? QStringLiteral("ZIRMO Atendimento") : t;
}

// The message texts use carriage returns as line breaks.
QString para_exibicao(const QString& t) {
    QString r = t;
    // "\r\n" is replaced first, so that the pair becomes one break rather than two.
    r.replace("\r\n", "\n");
    r.replace('\r', '\n');
    return r;
}

void caixa(QWidget* pai, Tipo tipo, const QString& texto, const QString& titulo) {
    auto& e = estado();
    if (e.teste) {
        e.registros.push_back({tipo, titulo, texto});
        return;
    }
    const QString tt = titulo_ou_padrao(titulo);
    switch (tipo) {
        case Tipo::Erro: QMessageBox::critical(pai, tt, para_exibicao(texto)); break;
        case Tipo::Aviso: QMessageBox::warning(pai, tt, para_exibicao(texto)); break;
        // Informacao, and any other type that has no case of its own, shows an information box.
        default: QMessageBox::information(pai, tt, para_exibicao(texto)); break;
    }
}
}  // namespace

void mostra_aviso(QWidget* pai, const QString& texto, const QString& titulo) { caixa(pai, Tipo::Aviso, texto, titulo); }
void mostra_erro(QWidget* pai, const QString& texto, const QString& titulo) { caixa(pai, Tipo::Erro, texto, titulo); }

bool pergunta_sim_nao(QWidget* pai, const QString& texto, const QString& titulo) {
    auto& e = estado();
    if (e.teste) {
        e.registros.push_back({Tipo::Pergunta, titulo, texto});
        // With the queue empty the answer is false, as if No were chosen.
        if (e.sim_nao.empty()) return false;
        const bool r = e.sim_nao.front();
        e.sim_nao.pop_front();
        return r;
    }
    QMessageBox box(QMessageBox::Question, titulo_ou_padrao(titulo), para_exibicao(texto),
                    QMessageBox::Yes | QMessageBox::No, pai);
    box.setDefaultButton(QMessageBox::No);
    // The Yes and No buttons are shown as "Sim" and "Não".
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Não"));
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> pede_texto(QWidget* pai, const QString& titulo, const QString& rotulo,
                                  const QString& inicial) {
    auto& e = estado();
    if (e.teste) {
        // The label is recorded as the message text. A queued nullopt answers as a cancel.
        e.registros.push_back({Tipo::Entrada, titulo, rotulo});
        if (e.textos.empty()) return std::nullopt;
        const std::optional<QString> r = e.textos.front();
        e.textos.pop_front();
        if (!r) return std::nullopt;
        return *r;
    }
    bool ok = false;
    const QString r = QInputDialog::getText(pai, titulo_ou_padrao(titulo), para_exibicao(rotulo),
                                            QLineEdit::Normal, inicial, &ok);
    if (!ok) return std::nullopt;
    return r;
}

int mostra_modal(QDialog* janela) {
    auto& e = estado();
    if (e.teste) {
        // With nothing queued, the result is Rejected and nothing runs. A queued function gets the
        // window, so a test can fill in its fields and pick its result.
        if (e.modais.empty()) return QDialog::Rejected;
        auto f = std::move(e.modais.front());
        e.modais.pop_front();
        return f(janela);
    }
    return janela->exec();
}

void protegido(QWidget* pai, const std::function<void()>& acao) {
    try {
        acao();
    } catch (const std::exception& ex) {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        mostra_erro(pai, QString::fromUtf8(ex.what()));
    } catch (...) {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        mostra_erro(pai, QStringLiteral("Erro inesperado"));
    }
}

// Only a QApplication, a widget program, gets the wait cursor; under a plain QCoreApplication no
// cursor is touched.
CursorEspera::CursorEspera() : ativo_(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
    if (ativo_) QApplication::setOverrideCursor(Qt::WaitCursor);
}
CursorEspera::~CursorEspera() {
    // Restores only while an override cursor is still set, so a stack that was already emptied is
    // not popped further.
    if (ativo_ && QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void modo_teste(bool ligado) {
    auto& e = estado();
    e.teste = ligado;
    e.sim_nao.clear();
    e.textos.clear();
    e.modais.clear();
    e.registros.clear();
}
bool em_modo_teste() { return estado().teste; }
void fila_sim_nao(bool resposta) { estado().sim_nao.push_back(resposta); }
void fila_texto(std::optional<QString> resposta) { estado().textos.push_back(std::move(resposta)); }
void fila_modal(std::function<int(QDialog*)> resposta) { estado().modais.push_back(std::move(resposta)); }
const std::vector<Registro>& registros() { return estado().registros; }
void limpa_registros() { estado().registros.clear(); }
// The texts of the records, in the order in which they were made; for an input dialog this is its
// label.
QStringList textos() {
    QStringList r;
    for (const auto& x : estado().registros) r << x.texto;
    return r;
}

}  // namespace mensagens
