#pragma once
// The process-log viewer: the latest synchronisation runs from LOGPROC and
// the full text of the selected one.
#include <QDialog>
#include <QString>
#include <vector>

class QListWidget;
class QPlainTextEdit;
class QPushButton;

struct dadosLog {
    int id_log = 0;      // LOGPROC.ID_LOGPROC
    QString texto_log;   // LOGPROC.DS_LOGPROC, lines separated by carriage returns
};

// One element per row of the list, rebuilt by every load.
extern std::vector<dadosLog> ar_logs;

class TfShowLog : public QDialog {
    Q_OBJECT
public:
    explicit TfShowLog(QWidget* owner);
    ~TfShowLog() override;

    void load_logs();
    void lb1SelectionChange();
    void btn_CloseClick();

    QListWidget* lb1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* btn_Close = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

extern TfShowLog* fShowLog;
