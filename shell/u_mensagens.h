#pragma once
// Every message box, Yes/No question, input dialog and modal window of the
// program goes through here, so the test suite can answer them without a
// person: it queues the answers beforehand and reads what was asked.
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

namespace mensagens {

enum class Tipo { Informacao, Aviso, Erro, Pergunta, Entrada };

struct Registro {
    Tipo tipo;
    QString titulo;
    QString texto;
};

// Plain message box (OK only).
void mostra_aviso(QWidget* pai, const QString& texto, const QString& titulo = QString());
void mostra_erro(QWidget* pai, const QString& texto, const QString& titulo = QString());

// Confirmation with Yes and No; No is the default button. True for Yes.
bool pergunta_sim_nao(QWidget* pai, const QString& texto, const QString& titulo = QString());

// Free-text question; nullopt when the clerk cancels.
std::optional<QString> pede_texto(QWidget* pai, const QString& titulo, const QString& rotulo,
                                  const QString& inicial = QString());

// Shows a window modally and returns its result (QDialog::Accepted or
// Rejected).
int mostra_modal(QDialog* janela);

// Runs a clerk's operation: any exception ends the event in an error box,
// with the normal cursor back, instead of crossing the event loop.
void protegido(QWidget* pai, const std::function<void()>& acao);

// Restores the normal cursor when it goes out of scope.
class CursorEspera {
public:
    CursorEspera();
    ~CursorEspera();
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;
private:
    bool ativo_;
};

// ---- test hooks -----------------------------------------------------------
// In test mode nothing is shown: each message is recorded; questions, input
// dialogs and modal windows take the next queued answer (No, cancel and
// Rejected when the queue is empty).
void modo_teste(bool ligado);
bool em_modo_teste();
void fila_sim_nao(bool resposta);
void fila_texto(std::optional<QString> resposta);
void fila_modal(std::function<int(QDialog*)> resposta);
const std::vector<Registro>& registros();
void limpa_registros();
// Texts of all recorded messages, in order.
QStringList textos();

}  // namespace mensagens
