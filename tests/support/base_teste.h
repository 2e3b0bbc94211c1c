#pragma once
// A fresh embedded database from the project's schema for every test, a
// settings file of its own, and the message helper in test mode.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

#include "shell/u_dm.h"

class BaseTeste : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs one statement of seed data on its own commit.
    void sql(const QString& texto);
    // First column of the first row, or an invalid QVariant without rows.
    QVariant valor(const QString& select);
    int conta(const QString& tabela, const QString& onde = QString());
    // Every row of the select, its columns joined by "|" (NULL as "NULL").
    QStringList linhas(const QString& select);

    QString pasta() const { return dir_->path(); }
    QString caminho_db() const { return caminho_db_; }

    std::unique_ptr<QTemporaryDir> dir_;
    QString caminho_db_;
};

// Copies the template database to `destino`.
bool copia_banco_modelo(const QString& destino);
