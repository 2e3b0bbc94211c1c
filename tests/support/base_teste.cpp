/*
 * Gives each test a private copy of the template database in a temporary folder, with the settings
 * file pointed there and messages in test mode; TearDown undoes these steps. Each query helper
 * opens the connection through dm, runs one statement and closes it again, so data is committed
 * between calls.
 */
#include "support/base_teste.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "shell/u_ini.h"
#include "shell/u_mensagens.h"

bool copia_banco_modelo(const QString& destino) {
    // Removing first lets the copy succeed, since QFile::copy does not overwrite an existing file.
    QFile::remove(destino);
    if (!QFile::copy(QStringLiteral(ZIRMO_TEMPLATE_DB), destino)) return false;
    // Owner read and write, so the copy is writable whatever permissions the template carries.
    QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

void BaseTeste::SetUp() {
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    caminho_db_ = dir_->filePath("teste.fdb");
    ASSERT_TRUE(copia_banco_modelo(caminho_db_)) << "template database missing: " << ZIRMO_TEMPLATE_DB;
    define_caminho_ini(dir_->filePath("ZIRMOAtend.ini"));
    mensagens::modo_teste(true);
    estado_app = 1;
    web_ok = false;
    checando_web = false;
    id_usuario_logado = 0;
    dm = new Tdm();
    dm->configura_conexao("", caminho_db_, "");
}

void BaseTeste::TearDown() {
    // dm goes before the folder is removed, since its connection points at the database file
    // inside it.
    delete dm;
    dm = nullptr;
    mensagens::modo_teste(false);
    define_caminho_ini(QString());
    dir_.reset();
}

void BaseTeste::sql(const QString& texto) {
    dm->conectaire();
    QSqlQuery q(dm->Conn());
    ASSERT_TRUE(q.exec(texto)) << q.lastError().text().toStdString() << "\n" << texto.toStdString();
    q.finish();
    dm->desconectaire();
}

QVariant BaseTeste::valor(const QString& select) {
    dm->conectaire();
    QVariant r;
    {
        QSqlQuery q(dm->Conn());
        if (!q.exec(select)) {
            ADD_FAILURE() << q.lastError().text().toStdString() << "\n" << select.toStdString();
        } else if (q.next()) {
            r = q.value(0);
        }
    }
    dm->desconectaire();
    return r;
}

QStringList BaseTeste::linhas(const QString& select) {
    dm->conectaire();
    QStringList r;
    {
        QSqlQuery q(dm->Conn());
        if (!q.exec(select)) {
            ADD_FAILURE() << q.lastError().text().toStdString() << "\n" << select.toStdString();
        } else {
            while (q.next()) {
                QStringList colunas;
                for (int i = 0; i < q.record().count(); ++i)
                    colunas << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
                r << colunas.join('|');
            }
        }
    }
    dm->desconectaire();
    return r;
}

int BaseTeste::conta(const QString& tabela, const QString& onde) {
    // Example: conta("t", "id = 3") runs SELECT COUNT(*) FROM t WHERE id = 3; an empty onde drops
    // the WHERE.
    return valor("SELECT COUNT(*) FROM " + tabela + (onde.isEmpty() ? QString() : " WHERE " + onde)).toInt();
}
