#pragma once
// The program's help: pages shipped in the folder "ajuda" beside the
// executable, found by their keyword (a path inside that folder, such as
// "ZIRMOAtend/apres.html"), shown in a small viewer window.
#include <QDialog>
#include <QString>

class QTextBrowser;

// Where the page of a keyword lies beside the program.
QString caminho_ajuda(const QString& palavra);

class TfAjuda : public QDialog {
    Q_OBJECT
public:
    explicit TfAjuda(QWidget* dono);
    QTextBrowser* tb_pagina = nullptr;
};

// Shows the page of `palavra` modally over `dono`; when the page is missing
// or unreadable the clerk gets an error box saying which file.
void mostra_ajuda(QWidget* dono, const QString& palavra);
