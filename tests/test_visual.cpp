// Texts from the database and the web service never act as markup on screen.
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "shell/u_visual.h"

TEST(Rotulos, LabelsShowOutsideTextsAsPlainText) {
    QWidget janela;
    auto* v = new QVBoxLayout(&janela);
    auto* nome = new QLabel(QStringLiteral("<img src=\"/dev/zero\"><b>Maria</b>"), &janela);
    v->addWidget(nome);
    janela.ensurePolished();
    nome->ensurePolished();
    EXPECT_EQ(nome->textFormat(), Qt::PlainText);
    // A label created later, inside an already shown window, is covered too.
    janela.grab();
    auto* depois = new QLabel(QStringLiteral("<i>x</i>"), &janela);
    v->addWidget(depois);
    janela.grab();
    EXPECT_EQ(depois->textFormat(), Qt::PlainText);
}
