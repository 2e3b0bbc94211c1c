// One station of a shop as a process of its own, for the tests where two
// stations share one database on a server. It starts like the program (its
// settings file, its data module, its main window), signs in, and then does
// what the test asks, one command per line on its standard input, answering
// each with one line on its standard output: "OK ..." or "ERRO ...".
//
//   vende N [ciclo]  N new deliveries of one coffee each, stored through the
//                    main window; with "ciclo" every third is finished and
//                    every third cancelled right after ("OK id:estado,...",
//                    estado 1 open, 3 finished, 0 cancelled)
//   quadros          rebuilds the boards ("OK ids of the tiles")
//   blocos           the tiles the boards show now, once a rebuild the
//                    station asked for has run ("OK ids of the tiles")
//   grade            loads the grid's first page ("OK ids of the rows")
//   sync             one synchronisation run ("OK erro_sync|the run log")
//   abre ID          opens order ID from its tile (ID 0: a new delivery for
//                    customer 1) and answers for the open window:
//                      item CODIGO   types a bar code and Enter ("OK n items")
//                      grava         "Gravar" ("OK" closed, "ERRO" message line)
//                      finaliza      finishing, paid exactly in cash
//                      cancela MOTIVO  "Cancelar venda", confirmed, with the
//                                    reason ("OK id": cancelled, the window
//                                    stays open; "ERRO" message line)
//                      fecha         closes the window ("OK")
//   clica ID         clicks the tile of order ID on the board as it stands,
//                    without rebuilding it first: "OK aberta" and the window
//                    commands above when the order window opens, otherwise
//                    "OK recusada|" and the message the clerk was shown
//   sai              ends the process
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>
#include <iostream>
#include <string>

#include "sales/u_comanda.h"
#include "sales/u_fpedven.h"
#include "sales/u_fselclifor.h"
#include "shell/u_dm.h"
#include "shell/u_fmmenu.h"
#include "shell/u_ini.h"
#include "shell/u_mensagens.h"
#include "shell/u_visual.h"
#include "support/teclado.h"
#include "sync/u_procomum.h"

namespace {

TfMMenu* janela = nullptr;

void responde(const QString& linha) {
    QString l = linha;
    l.replace(u'\r', u'|').replace(u'\n', u'|');
    std::cout << l.toStdString() << std::endl;
}

bool le_linha(QString* linha) {
    std::string s;
    if (!std::getline(std::cin, s)) return false;
    *linha = QString::fromStdString(s).trimmed();
    return true;
}

using teclado::digita;
using teclado::tecla;

QString msg_de(TfPedVen* j) { return j->lbl_msg->isHidden() ? QString() : j->lbl_msg->text(); }

void item(TfPedVen* j, const QString& codigo) {
    j->ed_inc->setFocus();
    digita(j->ed_inc, codigo);
    tecla(j->ed_inc, Qt::Key_Return);
}

// The answers a command queued for its dialogs and that no dialog took: a
// finish or a cancellation refused before its dialogs (another station got
// to the order first) leaves them, and the next window the station opens
// would take them. They go with the command.
void descarta_respostas() { mensagens::modo_teste(true); }

// Finishing as the clerk does it: F8, the proposed amount in cash confirmed,
// "Finalizar".
void finaliza(TfPedVen* j) {
    mensagens::fila_modal([](QDialog* c) {
        static_cast<TfComanda*>(c)->FormActivate();
        auto* fin = static_cast<TfComanda*>(c)->btn_Confirmar;
        if (!fin->isHidden() && fin->isEnabled()) fin->click();
        return c->result();
    });
    mensagens::fila_modal([](QDialog* a) {
        a->findChild<QPushButton*>("btn_0")->click();
        a->findChild<QPushButton*>("btn_Confirmar")->click();
        return a->result();
    });
    j->mnu_arq_fin->trigger();
    descarta_respostas();
}

// "Cancelar venda" as the clerk does it: confirmed, with the reason.
void cancela(TfPedVen* j, const QString& motivo) {
    mensagens::fila_sim_nao(true);
    mensagens::fila_texto(motivo);
    j->mnu_arq_cancel->trigger();
    descarta_respostas();
}

int itens_ativos(TfPedVen* j) {
    int n = 0;
    for (const auto& i : j->ar_itens)
        if (!i.excluido) ++n;
    return n;
}

// The window's own commands until "fecha" (or the window closing itself).
int janela_aberta(TfPedVen* j) {
    QString l;
    while (le_linha(&l)) {
        const QString cmd = l.section(' ', 0, 0);
        if (cmd == "item") {
            const int antes = itens_ativos(j);
            item(j, l.section(' ', 1));
            if (itens_ativos(j) > antes)
                responde(QStringLiteral("OK %1").arg(itens_ativos(j)));
            else
                responde("ERRO " + msg_de(j));
        } else if (cmd == "itens") {
            responde(QStringLiteral("OK %1").arg(itens_ativos(j)));
        } else if (cmd == "grava" || cmd == "finaliza") {
            if (cmd == "grava")
                j->btn_Gravar->click();
            else
                finaliza(j);
            // A store accepts the window; a finish closes it finished.
            if (cmd == "grava" ? j->result() == QDialog::Accepted : pv_fechou) {
                responde(QStringLiteral("OK %1").arg(pv_id_pedven));
                return j->result();
            }
            responde("ERRO " + msg_de(j));
        } else if (cmd == "cancela") {
            if (!j->mnu_arq_cancel->isEnabled()) {
                responde("ERRO cancelamento indisponível");
                continue;
            }
            cancela(j, l.section(' ', 1));
            if (pv_fechou)
                responde(QStringLiteral("OK %1").arg(pv_id_pedven));
            else
                responde("ERRO " + msg_de(j));
        } else if (cmd == "fecha") {
            j->btn_close->click();
            responde("OK");
            return j->result();
        } else {
            responde("ERRO comando da janela: " + l);
        }
    }
    return j->result();
}

// A new delivery: customer "maria" searched and confirmed, one coffee typed,
// stored; optionally finished or cancelled from its tile afterwards.
QString vende_uma(int destino) {
    int id = 0;
    mensagens::fila_modal([](QDialog* d) {
        auto* s = static_cast<TfSelCliFor*>(d);
        digita(s->ed_pesq, "maria");
        s->ed_pesqButtonClick();
        if (s->lst1->topLevelItemCount() > 0) s->lst1->topLevelItem(0)->setSelected(true);
        s->btn_ConfirmaClick();
        return d->result();
    });
    QString erro;
    mensagens::fila_modal([&](QDialog* d) {
        auto* p = static_cast<TfPedVen*>(d);
        item(p, "7890000000017");
        p->btn_Gravar->click();
        if (d->result() == QDialog::Accepted) id = pv_id_pedven; else erro = msg_de(p);
        return d->result();
    });
    janela->mnu_log_arq_novaven_entClick();
    if (id == 0) return "ERRO " + erro;
    int estado = 1;
    if (destino != 1) {
        QString falha;
        mensagens::fila_modal([&](QDialog* d) {
            auto* p = static_cast<TfPedVen*>(d);
            if (destino == 3) {
                finaliza(p);
                if (!pv_fechou) falha = msg_de(p);
            } else {
                cancela(p, QStringLiteral("desistiu"));
                if (!pv_fechou) falha = msg_de(p);
            }
            return d->result();
        });
        abre_pedven(janela, id, 1, 1, 0, 1, 1);
        if (!falha.isEmpty()) return "ERRO " + falha;
        estado = destino;
    }
    return QStringLiteral("%1:%2").arg(id).arg(estado);
}

QString ids(const std::vector<dados_arrpend>& v) {
    QStringList r;
    for (const auto& b : v) r << QString::number(b.id_pedven);
    return r.join(',');
}

void comando(const QString& l) {
    const QString cmd = l.section(' ', 0, 0);
    if (cmd == "vende") {
        const int n = l.section(' ', 1, 1).toInt();
        const bool ciclo = l.section(' ', 2, 2) == "ciclo";
        QStringList r;
        for (int i = 0; i < n; ++i) {
            const int destino = !ciclo ? 1 : (i % 3 == 0 ? 3 : (i % 3 == 1 ? 0 : 1));
            const QString s = vende_uma(destino);
            if (s.startsWith("ERRO")) {
                responde(s);
                return;
            }
            r << s;
        }
        responde("OK " + r.join(','));
    } else if (cmd == "quadros") {
        janela->tmr_refresha_quadrosTimer();
        QStringList t;
        if (!ar_blocos_ent.empty()) t << ids(ar_blocos_ent);
        if (!ar_blocos_ret.empty()) t << ids(ar_blocos_ret);
        responde("OK " + t.join(','));
    } else if (cmd == "blocos") {
        // A rebuild asked for runs on the board's timer.
        (void)QTest::qWaitFor([] { return !janela->tmr_refresha_quadros.isActive(); }, 5000);
        QStringList t;
        if (!ar_blocos_ent.empty()) t << ids(ar_blocos_ent);
        if (!ar_blocos_ret.empty()) t << ids(ar_blocos_ret);
        responde("OK " + t.join(','));
    } else if (cmd == "clica") {
        const int id = l.section(' ', 1, 1).toInt();
        QWidget* bloco = nullptr;
        for (int quadro = 0; quadro < 2 && !bloco; ++quadro) {
            const auto& arr = quadro == 0 ? ar_blocos_ent : ar_blocos_ret;
            for (size_t i = 0; i < arr.size() && !bloco; ++i)
                if (arr[i].id_pedven == id)
                    bloco = janela->findChild<QWidget*>(
                        QStringLiteral("pn_blk_%1_%2").arg(quadro == 0 ? "ent" : "ret").arg(i));
        }
        if (!bloco) {
            responde("ERRO sem quadro para a venda");
            return;
        }
        bool aberta = false;
        mensagens::limpa_registros();
        mensagens::fila_modal([&aberta](QDialog* d) {
            aberta = true;
            responde("OK aberta");
            return janela_aberta(static_cast<TfPedVen*>(d));
        });
        QTest::mouseClick(bloco, Qt::LeftButton, Qt::NoModifier, bloco->rect().center());
        if (!aberta) {
            const QString msg = mensagens::registros().empty() ? QString() : mensagens::registros().back().texto;
            // The window never opened: the answer queued for it goes.
            descarta_respostas();
            responde("OK recusada|" + msg);
        }
    } else if (cmd == "grade") {
        janela->load_sg1(0, 0, 1, false);
        QStringList r;
        for (int i = 0; i < janela->sg1->rowCount() && i < int(janela->linhas_sg1.size()); ++i)
            if (janela->linhas_sg1[i].id_pedven) r << QString::number(janela->linhas_sg1[i].id_pedven);
        responde("OK " + r.join(','));
    } else if (cmd == "sync") {
        janela->mnu_log_refresharClick();
        responde(QStringLiteral("OK %1|").arg(erro_sync ? 1 : 0) + ds_logproc);
    } else if (cmd == "abre") {
        const int id = l.section(' ', 1, 1).toInt();
        const auto abre = [] {
            mensagens::fila_modal([](QDialog* d) {
                responde("OK aberta");
                return janela_aberta(static_cast<TfPedVen*>(d));
            });
        };
        if (id == 0) {
            abre();
            abre_pedven(janela, 0, 1, 1, 0, 1, 1);
        } else {
            janela->tmr_refresha_quadrosTimer();
            dados_arrpend bloco;
            for (const auto& b : ar_blocos_ent)
                if (b.id_pedven == id) bloco = b;
            if (bloco.id_pedven == 0) {
                responde("ERRO sem quadro para a venda");
                return;
            }
            abre();
            janela->abre_pedven_quadro(bloco);
        }
    } else {
        responde("ERRO comando: " + l);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    prepara_aplicacao();
    if (argc < 2) {
        responde("ERRO uso: zirmo_estacao ARQUIVO.ini [email senha]");
        return 2;
    }
    define_caminho_ini(QString::fromLocal8Bit(argv[1]));
    mensagens::modo_teste(true);
    dm = new Tdm();
    if (!dm->DataModuleCreate()) {
        responde("ERRO sem base");
        return 1;
    }
    TfMMenu principal;
    janela = &principal;
    if (argc >= 4) {
        digita(principal.ed_DS_EMAIL, QString::fromLocal8Bit(argv[2]));
        principal.ed_DS_SENHA->setFocus();
        digita(principal.ed_DS_SENHA, QString::fromLocal8Bit(argv[3]));
        principal.btn_Acessar->click();
        if (estado_app != 2) {
            responde("ERRO entrada: " + principal.lbl_msg->text());
            return 1;
        }
    }
    responde("PRONTA");
    QString l;
    while (le_linha(&l)) {
        if (l == "sai") break;
        if (l.isEmpty()) continue;
        try {
            comando(l);
        } catch (const std::exception& e) {
            responde(QStringLiteral("ERRO ") + QString::fromUtf8(e.what()));
        }
    }
    janela = nullptr;
    delete dm;
    dm = nullptr;
    return 0;
}
