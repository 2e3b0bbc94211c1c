/*
 * A dialog listing the 50 most recent LOGPROC records by date and showing the text of the selected
 * one. load_logs fills lb1 and the global ar_logs together, row for row, so a list row's index is
 * also its index in ar_logs. Selecting a row puts that entry's text into the read-only Memo1. The
 * global fShowLog points at the open instance and is cleared when that instance is destroyed.
 */
#include "shell/u_fshowlog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/u_dm.h"

std::vector<dadosLog> ar_logs;
TfShowLog* fShowLog = nullptr;

TfShowLog::TfShowLog(QWidget* owner) : QDialog(owner) {
    setObjectName("fShowLog");
    setWindowTitle(QString::fromUtf8("Log de atualizações"));
    // No title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    lb1 = new QListWidget(this);
    lb1->setObjectName("lb1");
    lb1->setFixedWidth(150);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    h->addWidget(lb1);
    h->addWidget(Memo1, 1);
    v->addLayout(h, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btn_Close = new QPushButton("Fecha&r", this);
    btn_Close->setObjectName("btn_Close");
    // The cancel button, not a default one: Esc closes, Enter does nothing.
    btn_Close->setAutoDefault(false);
    botoes->addWidget(btn_Close);
    v->addLayout(botoes);

    connect(lb1, &QListWidget::itemSelectionChanged, this, [this] { lb1SelectionChange(); });
    connect(btn_Close, &QPushButton::clicked, this, [this] { btn_CloseClick(); });

    resize(700, 450);
    setMinimumSize(size());
}

TfShowLog::~TfShowLog() {
    // The global is cleared only when it still points at this instance, so it never dangles.
    if (fShowLog == this) fShowLog = nullptr;
}

void TfShowLog::load_logs() {
    ar_logs.clear();
    lb1->clear();
    Memo1->clear();
    {
        FechaConexaoAoSair fim{dm->MySQL1};
        dm->conectaire();
        auto& q = dm->MySQL1;
        q.Close();
        // Rows come newest first, by ID_LOGPROC descending.
        q.SQL("SELECT FIRST 50 SKIP 0 LP.ID_LOGPROC, LP.DT_LOGPROC, LP.DS_LOGPROC          FROM LOGPROC LP ORDER BY 1 DESC;");
        q.Open();
        while (!q.eof()) {
            lb1->addItem(q.campo_datahora("DT_LOGPROC").toString("dd/MM/yyyy  HH:mm"));
            ar_logs.push_back({q.campo_int("ID_LOGPROC"), q.campo_texto("DS_LOGPROC")});
            q.Next();
        }
    }
    // Selecting row 0 fires itemSelectionChanged, which fills Memo1 with the newest entry. An
    // empty table leaves both widgets blank.
    if (lb1->count() > 0) lb1->setCurrentRow(0);
}

void TfShowLog::lb1SelectionChange() {
    Memo1->clear();
    const int i = lb1->currentRow();
    // The bounds check guards against a row with no matching ar_logs entry.
    if (i < 0 || i >= static_cast<int>(ar_logs.size()) || lb1->selectedItems().isEmpty()) return;
    // The run's lines are separated by carriage returns.
    QString t = ar_logs[static_cast<size_t>(i)].texto_log;
    // CRLF is replaced before a lone CR, so "a\r\nb\rc" becomes "a\nb\nc" rather than getting a
    // blank line after "a".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    Memo1->setPlainText(t);
}

void TfShowLog::btn_CloseClick() { reject(); }

void TfShowLog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}
