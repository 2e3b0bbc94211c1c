/*
 * Maps a help keyword to a file under "ajuda" beside the executable and shows it in a modal
 * TfAjuda. mostra_ajuda reads the whole file as UTF-8 and points the browser's search path at the
 * page's folder so relative images resolve there. It then places the dialog relative to its owner.
 */
#include "shell/u_ajuda.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/u_icones.h"
#include "shell/u_mensagens.h"

QString caminho_ajuda(const QString& palavra) {
    // The keyword is appended unchanged, so "ZIRMOAtend/apres.html" lands in the subfolder
    // "ZIRMOAtend" of "ajuda".
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ajuda/") + palavra);
}

TfAjuda::TfAjuda(QWidget* dono) : QDialog(dono) {
    setObjectName("fAjuda");
    setWindowTitle("AJUDA");
    setWindowIcon(icone_geral_16(0));
    auto* v = new QVBoxLayout(this);
    tb_pagina = new QTextBrowser(this);
    tb_pagina->setObjectName("tb_pagina");
    // Only our own pages: a link never starts another program.
    tb_pagina->setOpenExternalLinks(false);
    v->addWidget(tb_pagina, 1);
    auto* fechar = new QPushButton(icone_geral_16(94), "Fecha&r", this);
    fechar->setObjectName("btn_close");
    // As the default button, Enter closes the dialog through reject.
    fechar->setDefault(true);
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    v->addWidget(fechar, 0, Qt::AlignRight);
    resize(640, 520);
}

void mostra_ajuda(QWidget* dono, const QString& palavra) {
    const QString caminho = caminho_ajuda(palavra);
    QFile f(caminho);
    // A folder with the page's name gets the same error box as a file that cannot be opened, with
    // the path in native separators.
    if (!QFileInfo(caminho).isFile() || !f.open(QIODevice::ReadOnly)) {
        mensagens::mostra_erro(dono, QStringLiteral("Não foi possível abrir a ajuda:\n%1").arg(QDir::toNativeSeparators(caminho)));
        return;
    }
    const QString html = QString::fromUtf8(f.readAll());
    TfAjuda janela(dono);
    // Set before setHtml, so images the page names relatively are looked up in its own folder
    // while it loads.
    janela.tb_pagina->setSearchPaths({QFileInfo(caminho).absolutePath()});
    janela.tb_pagina->setHtml(html);
    // Offset 40 right and 60 down from the owner; without an owner Qt places the dialog.
    if (dono) janela.move(dono->x() + 40, dono->y() + 60);
    mensagens::mostra_modal(&janela);
}
