// The main window's sales board (tiles of pending orders), the last-sales
// grid and the start of a new sale.
#include "shell/u_fmmenu.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

#include "sales/u_fpedven.h"
#include "sales/u_fselclifor.h"
#include "shell/u_funcoes.h"
#include "shell/u_mensagens.h"
#include "shell/u_soma_valores.h"
#include "shell/u_visual.h"

#include "shell/u_fmmenu_interno.h"

using namespace janela_principal;

// Builds the board screen, which starts hidden. pnTILeft holds the delivery box (sb1) and the
// pick-up box (sb2). pnTIRight has a fixed width and holds the last-sales grid with its paging
// bar. The grid is sized to show exactly one page of ten rows.
void TfMMenu::monta_quadros() {
    pnTIFull = new QFrame(pn_area);
    pnTIFull->setObjectName("pnTIFull");
    pnTIFull->setFrameShape(QFrame::NoFrame);
    pnTIFull->hide();
    auto* h = new QHBoxLayout(pnTIFull);
    h->setContentsMargins(4, 4, 4, 4);
    h->setSpacing(4);

    pnTILeft = new QWidget(pnTIFull);
    pnTILeft->setObjectName("pnTILeft");
    pnTILeft->installEventFilter(this);
    // Stretch 1 lets the left panel take all the width that the fixed-width right panel leaves.
    h->addWidget(pnTILeft, 1);

    // Builds one board's flat group box and its scroll area. The tiles are later created as direct
    // children of the scroll area's content widget, which is the owner that refresha_pend and
    // libera_blocos take from sb->widget().
    auto caixa = [this](const char* nome, const char* titulo, const char* nome_sb) {
        auto* gb = new QGroupBox(QString::fromUtf8(titulo), pnTILeft);
        gb->setObjectName(nome);
        gb->setFlat(true);
        auto* l = new QVBoxLayout(gb);
        l->setContentsMargins(2, 2, 2, 2);
        auto* sb = new QScrollArea(gb);
        sb->setObjectName(nome_sb);
        sb->setFrameShape(QFrame::NoFrame);
        sb->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The content widget keeps the size it is given instead of following the viewport. Only
        // the vertical bar is available, so wide content is clipped, never scrolled sideways.
        sb->setWidgetResizable(false);
        auto* conteudo = new QWidget();
        conteudo->setObjectName(QString::fromLatin1(nome_sb) + "_conteudo");
        // The tiles' labels line their texts up in columns.
        QFont fonte = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fonte.setPixelSize(9);
        fonte.setStretch(92);
        // Set on the content widget, so every tile label created under it inherits the font unless
        // it sets its own.
        conteudo->setFont(fonte);
        sb->setWidget(conteudo);
        sb->installEventFilter(this);
        l->addWidget(sb);
        return std::pair{gb, sb};
    };
    // The box's kind follows the assignment here: sb1 is the board of kind 0 (delivery) and sb2
    // the board of kind 1 (pick-up), as refresha_pend and libera_blocos expect.
    std::tie(gb_venpen_ent, sb1) = caixa("gb_venpen_ent", " Entregas pendentes ", "sb1");
    std::tie(gb_venpen_ret, sb2) = caixa("gb_venpen_ret", " Retiradas pendentes ", "sb2");

    pnTIRight = new QWidget(pnTIFull);
    pnTIRight->setObjectName("pnTIRight");
    auto* vr = new QVBoxLayout(pnTIRight);
    vr->setContentsMargins(0, 0, 0, 0);
    gb_lastvends = new QGroupBox(QString::fromUtf8(" Últimas vendas "), pnTIRight);
    gb_lastvends->setObjectName("gb_lastvends");
    vr->addWidget(gb_lastvends);
    vr->addStretch(1);
    auto* vg = new QVBoxLayout(gb_lastvends);
    vg->setContentsMargins(4, 4, 4, 4);

    sg1 = new QTableWidget(0, 4, gb_lastvends);
    sg1->setObjectName("sg1");
    sg1->horizontalHeader()->hide();
    sg1->verticalHeader()->hide();
    sg1->setShowGrid(false);
    sg1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sg1->setSelectionBehavior(QAbstractItemView::SelectRows);
    sg1->setSelectionMode(QAbstractItemView::SingleSelection);
    sg1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No scroll bars: paging replaces scrolling, and the fixed height set below fits ten rows.
    sg1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sg1->setAlternatingRowColors(true);
    sg1->setWordWrap(false);
    {
        QPalette pal = sg1->palette();
        pal.setColor(QPalette::AlternateBase, cor_borda_inativa());
        pal.setColor(QPalette::Highlight, QColor(0xC8, 0xDD, 0xF5));
        sg1->setPalette(pal);
        // Narrow type, so the fixed column widths hold their texts.
        QFont f = sg1->font();
        f.setPixelSize(10);
        f.setStretch(QFont::SemiCondensed);
        sg1->setFont(f);
    }
    // The widths add up to 77 + 69 + 120 + 63 = 329 pixels, the fixed inner width of the grid.
    const int larguras[4] = {77, 69, 120, 63};
    int total = 0;
    for (int c = 0; c < 4; ++c) {
        sg1->setColumnWidth(c, larguras[c]);
        total += larguras[c];
    }
    sg1->verticalHeader()->setDefaultSectionSize(22);
    // The height is 10 × 22 = 220 pixels plus the frame, which matches the ten rows load_sg1 asks
    // for per page and the ten entries of linhas_sg1.
    sg1->setFixedSize(total + 2 * sg1->frameWidth(), 10 * 22 + 2 * sg1->frameWidth());
    // Owned by sg1. It asks this window for each row's font colour and icons, so linhas_sg1 must
    // already hold the row's data when the row is painted.
    sg1->setItemDelegate(new DelegadoSg1(this, sg1));
    sg1->installEventFilter(this);
    // Both the double-click and Ctrl+Enter go through sg1DblClick. It opens the grid's current
    // row, not the clicked cell.
    connect(sg1, &QTableWidget::cellDoubleClicked, this, [this](int, int) { sg1DblClick(); });
    vg->addWidget(sg1);

    auto* hb = new QHBoxLayout();
    auto* tb3 = new QToolBar(gb_lastvends);
    tb3->setObjectName("ToolBar3");
    tb3->setIconSize(QSize(16, 16));
    // Creates one paging button. Its Tag (0 to 3) picks both its icon and its direction in
    // btn_first_1Click. The buttons start disabled until load_sg1 enables them.
    auto botao = [this, tb3](const char* nome, int tag, const char* dica) {
        auto* b = new QToolButton(tb3);
        b->setObjectName(nome);
        b->setProperty("Tag", tag);
        b->setIcon(QIcon(imagem(QStringLiteral(":/icones/resultset/%1.png").arg(tag))));
        b->setToolTip(QString::fromUtf8(dica));
        b->setEnabled(false);
        connect(b, &QToolButton::clicked, this, [this, b] { btn_first_1Click(b); });
        tb3->addWidget(b);
        return b;
    };
    btn_first_1 = botao("btn_first_1", 0, "Volta para a primeira página (Ctrl+Shift+Esquerda)");
    btn_previous_1 = botao("btn_previous_1", 1, "Volta uma página (Ctrl+Esquerda)");
    // Sits between the back buttons and the forward buttons and shows "Página x de y" after each
    // load.
    pn_paginas_1 = new QLabel(tb3);
    pn_paginas_1->setObjectName("pn_paginas_1");
    pn_paginas_1->setAlignment(Qt::AlignCenter);
    pn_paginas_1->setMinimumWidth(120);
    tb3->addWidget(pn_paginas_1);
    btn_next_1 = botao("btn_next_1", 2, "Avança uma página  (Ctrl+Direita)");
    btn_last_1 = botao("btn_last_1", 3, "Avança para a última página (Ctrl+Shift+Direita)");
    hb->addWidget(tb3);
    hb->addStretch(1);
    lbl_count1 = new QLabel("0", gb_lastvends);
    lbl_count1->setObjectName("lbl_count1");
    hb->addWidget(lbl_count1);
    // Buddy of the grid, so the mnemonic moves focus to sg1.
    Label12 = new QLabel("&e", gb_lastvends);
    Label12->setObjectName("Label12");
    Label12->setBuddy(sg1);
    hb->addWidget(Label12);
    vg->addLayout(hb);
    // The extra 16 pixels leave room for the group box's margins around the fixed-size grid.
    pnTIRight->setFixedWidth(sg1->width() + 16);
    h->addWidget(pnTIRight);
}

// ---------------------------------------------------------------- board

namespace {

// The label of the tile of the board statement's current row; empty, as
// the whole label was when built by the statement, when the order has no
// time or its customer no name.
QString rotulo_bloco(const TConsulta& q) {
    if (q.campo_nulo("CODVEN") || q.campo_nulo("NMABREV")) return QString();
    // A tile shows no thousands separator ("1234,50").
    return monta_rotulo_bloco(q.campo_texto("CODVEN"), formata_soma_centavos(le_total_centavos(q), false),
                              q.campo_texto("NMABREV"));
}

}  // namespace

void TfMMenu::refresha_pend_ent() { refresha_pend(0); }
void TfMMenu::refresha_pend_ret() { refresha_pend(1); }

// Deletes the tiles of one board by looking up their names, using indices 0 to arr.size() - 1. It
// then empties the array, so arr must be cleared only here, after its tiles are gone.
void TfMMenu::libera_blocos(int tp_frete) {
    const QString suf = tp_frete == 0 ? "ent" : "ret";
    auto& arr = tp_frete == 0 ? ar_blocos_ent : ar_blocos_ret;
    QWidget* dono = (tp_frete == 0 ? sb1 : sb2)->widget();
    // The box's children by name, read once: a board holds hundreds of
    // tiles. A tile's pictures and label live inside its panel and go with
    // it; the other names are looked for in case one was left behind.
    QHash<QString, QWidget*> por_nome;
    // Only direct children go in the hash. When two children share a name, the last one inserted
    // is kept.
    for (QObject* o : dono->children())
        if (o->isWidgetType()) por_nome.insert(o->objectName(), static_cast<QWidget*>(o));
    for (size_t i = 0; i < arr.size(); ++i) {
        for (const char* pref : {"pn_blk_", "im_blk_", "im_ico_", "lb_cli_"}) {
            const QString nome = QStringLiteral("%1%2_%3").arg(QLatin1String(pref), suf).arg(i);
            // take removes the entry, so each widget is deleted at most once. A name that is not
            // present yields nullptr and nothing is deleted.
            if (QWidget* w = por_nome.take(nome)) delete w;
        }
    }
    arr.clear();
}

// Rebuilds one board from the database, one tile per row. Tile k, its Tag, its name suffix and
// arr[k] all refer to the same order. Tiles are 153 × 52 pixels on a 155 × 55 step. With n = 3 the
// first row sits at y = 3 with x = 8, 163 and 318, and the next row at y = 58.
void TfMMenu::refresha_pend(int tp_frete) {
    QScrollArea* sb = tp_frete == 0 ? sb1 : sb2;
    const QString suf = tp_frete == 0 ? "ent" : "ret";
    auto& arr = tp_frete == 0 ? ar_blocos_ent : ar_blocos_ret;
    int& n = tp_frete == 0 ? blocos_por_linha_ent : blocos_por_linha_ret;
    // A box narrower than one tile still shows one tile per row.
    n = std::max(1, sb->width() / 160);
    // Freed before any new tile exists, so the new names starting at index 0 meet no old widget
    // with the same name.
    libera_blocos(tp_frete);

    // Loaded once, on the first call, and shared by every tile of both boards.
    static const QPixmap fundo = imagem(":/icones/il_bloco_0.png");
    static const QPixmap ico_ent = imagem(":/icones/il_ico_2.png");
    static const QPixmap ico_ret = imagem(":/icones/il_ico_1.png");
    QWidget* dono = sb->widget();
    {
        FechaConexaoAoSair fim;
        dm->conectaire();
        auto& q = dm->MySQL2;
        q.Close();
        q.SQL(sql_quadro(tp_frete));
        q.Open();
        // The starting x and y are never drawn: k = 0 always opens a row, which gives x = 8 and y
        // = -52 + 55 = 3.
        int k = 0, x = -152, y = -52;
        while (!q.eof()) {
            if (k % n == 0) {
                x = 8;
                y += 55;
            } else {
                x += 155;
            }
            auto* pn = new QFrame(dono);
            pn->setObjectName(QStringLiteral("pn_blk_%1_%2").arg(suf).arg(k));
            pn->setFrameShape(QFrame::NoFrame);
            pn->setGeometry(x, y, 153, 52);
            auto* im = new TImagem(pn, fundo);
            im->setObjectName(QStringLiteral("im_blk_%1_%2").arg(suf).arg(k));
            im->setGeometry(0, 0, 153, 52);
            auto* ico = new TImagem(pn, tp_frete == 0 ? ico_ent : ico_ret);
            ico->setObjectName(QStringLiteral("im_ico_%1_%2").arg(suf).arg(k));
            ico->setGeometry(7, 14, 24, 24);
            auto* lb = new QLabel(pn);
            lb->setObjectName(QStringLiteral("lb_cli_%1_%2").arg(suf).arg(k));
            lb->setText(rotulo_bloco(q));
            lb->move(38, 12);
            // Fills the tile to the right of the icon with a 2-pixel margin: 113 × 38 pixels.
            lb->resize(153 - 38 - 2, 52 - 12 - 2);
            lb->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // The pictures and the label take the panel's hand cursor and
            // leave their clicks to it; the panel is shown last, with its
            // children in place.
            pn->setCursor(Qt::PointingHandCursor);
            // The panel carries its board's kind in "quadro", and its events pass through this
            // window's eventFilter.
            pn->setProperty("quadro", tp_frete);
            pn->installEventFilter(this);
            // All four widgets carry Tag k, so whichever of them is the sender, abre_bloco
            // resolves it to arr[k]. The panel comes last in the list.
            for (QWidget* w : std::initializer_list<QWidget*>{im, ico, lb, pn}) {
                w->setProperty("Tag", k);
                w->setVisible(true);
            }
            dados_arrpend d;
            d.id_pedven = q.campo_int("ID_PEDVEN_L");
            d.id_clifor = q.campo_int("ID_CLIFOR");
            d.tp_frete = tp_frete;
            // Pushed in row order, right after its tile, which keeps arr's index equal to the
            // tile's Tag.
            arr.push_back(d);
            ++k;
            q.Next();
        }
        q.Close();
    }
    ajusta_conteudo(sb);
}

void TfMMenu::abreVend_Pend_Ent(QObject* sender) { abre_bloco(0, sender); }
void TfMMenu::abreVend_Pend_Ret(QObject* sender) { abre_bloco(1, sender); }

// The sender's Tag is the tile's index. A missing sender gives -1, and an index outside the
// current array is ignored, such as one left over from a board rebuilt meanwhile.
void TfMMenu::abre_bloco(int tp_frete, QObject* sender) {
    mensagens::protegido(this, [&] {
        const auto& arr = tp_frete == 0 ? ar_blocos_ent : ar_blocos_ret;
        const int i = sender ? sender->property("Tag").toInt() : -1;
        if (i < 0 || i >= static_cast<int>(arr.size())) return;
        // A copy, so the order window and apos_pedven_quadro do not depend on arr, which a rebuild
        // empties.
        const dados_arrpend bloco = arr[static_cast<size_t>(i)];
        const fechamento_pedven r = abre_pedven_quadro(bloco);
        apos_pedven_quadro(tp_frete, i, r);
    });
}

// Reads one order's tile label through the same row layout as the board. It returns an empty text
// when no row comes back or when the time or name is null.
QString TfMMenu::codvennmclifor_pedido(int id_pedven) {
    QString r;
    FechaConexaoAoSair fim;
    dm->conectaire();
    auto& q = dm->MySQL2;
    q.Close();
    q.SQL(sql_quadro_pedido());
    q.bind_int("IDPVL", id_pedven);
    q.Open();
    if (!q.eof()) r = rotulo_bloco(q);
    q.Close();
    return r;
}

// Chooses the follow-up from the window's report. If nothing was stored, found finished or
// cancelled, or found stale, it does nothing. Example: alterou alone, with the kind unchanged and
// not closed, only relabels the tile.
void TfMMenu::apos_pedven_quadro(int tp_frete, int indice, const fechamento_pedven& r) {
    if (!r.alterou && !r.nao_pendente && !r.desatualizado) return;
    if (r.mudou_frete || r.fechou || r.nao_pendente || r.desatualizado) {
        // The board timer puts the normal cursor back when it has rebuilt.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        tmr_refresha_quadros.stop();
        // Stop and start restart the timer's interval, so close requests are merged into one
        // rebuild.
        tmr_refresha_quadros.start();
        return;
    }
    mensagens::CursorEspera cursor;
    const auto& arr = tp_frete == 0 ? ar_blocos_ent : ar_blocos_ret;
    // The board may have been rebuilt while the order window was open, so an index that no longer
    // fits is ignored.
    if (indice < 0 || indice >= static_cast<int>(arr.size())) return;
    const QString texto = codvennmclifor_pedido(arr[static_cast<size_t>(indice)].id_pedven);
    const QString nome = QStringLiteral("lb_cli_%1_%2").arg(tp_frete == 0 ? "ent" : "ret").arg(indice);
    // findChild searches recursively, which finds the label inside its tile panel. An empty text
    // keeps the label as it was.
    if (auto* lb = findChild<QLabel*>(nome); lb && !texto.isEmpty()) lb->setText(texto);
}

// Stopped first so each start triggers one rebuild. The rebuild covers both boards and the grid's
// first page, with no order to select, so row 0 is selected.
void TfMMenu::tmr_refresha_quadrosTimer() {
    tmr_refresha_quadros.stop();
    mensagens::protegido(this, [this] {
        // On any exit from the lambda, this pops every override cursor, including the one
        // apos_pedven_quadro pushed. It then turns drawing back on unconditionally and repaints.
        struct Fim {
            TfMMenu* w;
            ~Fim() {
                cursor_normal();
                w->setUpdatesEnabled(true);
                w->repaint();
            }
        } fim{this};
        QApplication::setOverrideCursor(Qt::WaitCursor);
        libera_blocos(0);
        libera_blocos(1);
        // Painted while drawing is still enabled, so the emptied boards show before the slow
        // rebuild starts.
        repaint();
        setUpdatesEnabled(false);
        refresha_pend_ent();
        refresha_pend_ret();
        load_sg1(0, 0, 1, false);
    });
}

// ---------------------------------------------------------------- grid

void TfMMenu::load_sg1(int id_selecionar, int linha_padrao, int pagina, bool ampulheta) {
    // Loads one page of ten orders. The query skips (pagina - 1) × 10 rows, so page 3 skips 20. An
    // empty result, which includes a page past the end, clears the grid and resets to page 1 of 1.
    std::optional<mensagens::CursorEspera> cursor;
    if (ampulheta) cursor.emplace();
    FechaConexaoAoSair fim;
    dm->conectaire();
    auto& q = dm->MySQL1;
    q.Close();
    q.SQL(sql_grid());
    q.bind_int("REGS", 10);
    q.bind_int("SKIPAR", (pagina - 1) * 10);
    q.Open();
    if (q.eof()) {
        sg1->setRowCount(0);
        qt_paginas = 1;
        pagina_atual = 1;
        lbl_count1->setText("0");
        pn_paginas_1->setText(QString());
    } else {
        pagina_atual = pagina;
        // The total of all orders comes with every row and is read from the first one.
        const int total = q.campo_int("QTREGS");
        lbl_count1->setText(formata_inteiro(total));
        // This is a ceiling division. Example: 23 orders give 2 + 1 = 3 pages, and 20 orders give
        // exactly 2.
        qt_paginas = total / 10 + (total % 10 != 0 ? 1 : 0);
        pn_paginas_1->setText(QString::fromUtf8("Página ") + QString::number(pagina_atual) + " de " +
                              formata_inteiro(qt_paginas));
        // The row to select is linha_padrao unless a row's order equals id_selecionar. An
        // id_selecionar of 0 is used when no order is to be chosen.
        int selecionada = linha_padrao;
        int r = 0;
        // The grid is emptied and then grown one row at a time. The delegate reads linhas_sg1 by
        // row, so each entry is filled before its row exists.
        sg1->setRowCount(0);
        while (!q.eof() && r < static_cast<int>(linhas_sg1.size())) {
            dados_sg1& l = linhas_sg1[static_cast<size_t>(r)];
            l.id_pedven = q.campo_int("ID_PEDVEN_L");
            l.op_status = q.campo_int("OP_STATUS");
            l.op_status_atend = q.campo_int("OP_STATUS_ATEND");
            l.tp_frete = q.campo_int("TP_FRETE");
            l.id_clifor = q.campo_int("ID_CLIFOR");
            // A row without an upload state shows no upload icon.
            l.ico_atchang = q.campo_nulo("ICOATCHANG") ? -1 : q.campo_int("ICOATCHANG");
            // Status 0 greys the row.
            l.cor_fonte = l.op_status == 0 ? "8c8c8c" : "000000";
            sg1->setRowCount(r + 1);
            // Example: order 42 becomes seven spaces followed by "00042". The leading spaces are
            // room for the icon sg1DrawCell draws at the cell's left. The total is right-aligned
            // with a trailing space.
            const QString textos[4] = {
                QString(7, u' ') + QStringLiteral("%1").arg(l.id_pedven, 5, 10, QChar('0')),
                " " + q.campo_datahora("DTHRSHOW").toString("dd/MM hh:mm"),
                q.campo_texto("NMABREV"),
                formata_soma_centavos(le_total_centavos(q)) + " ",
            };
            for (int c = 0; c < 4; ++c) {
                auto* it = new QTableWidgetItem(textos[c]);
                it->setTextAlignment(c == 3 ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter));
                sg1->setItem(r, c, it);
            }
            if (l.id_pedven == id_selecionar) selecionada = r;
            ++r;
            q.Next();
        }
        if (sg1->rowCount() > 0)
            sg1->setCurrentCell(std::clamp(selecionada, 0, sg1->rowCount() - 1), 0);
    }
    q.Close();
    // On page 1, or after an empty load, first and previous are disabled. Next and last stay
    // enabled only while pages remain after the current one.
    btn_first_1->setEnabled(pagina_atual != 1);
    btn_previous_1->setEnabled(pagina_atual != 1);
    btn_next_1->setEnabled(qt_paginas > pagina_atual);
    btn_last_1->setEnabled(qt_paginas > pagina_atual);
}

// The stored six hex digits get a "#" prefix before they are turned into a colour. A row outside
// the array is drawn in black.
QColor TfMMenu::sg1PrepareCanvas(int linha) const {
    if (linha < 0 || linha >= static_cast<int>(linhas_sg1.size())) return QColor(0, 0, 0);
    int n = 0;
    return cor_de_valor(hex_para_cor("#" + linhas_sg1[static_cast<size_t>(linha)].cor_fonte, n, 0x000000));
}

// Draws only in column 0. The kind icon goes at x + 2 and the upload icon at x + 57, both 16
// pixels. A kind other than 0 or 1 gets no kind icon, and an upload state of -1 gets no upload
// icon.
void TfMMenu::sg1DrawCell(QPainter& p, const QRect& celula, int linha, int coluna) const {
    if (coluna != 0 || linha < 0 || linha >= static_cast<int>(linhas_sg1.size())) return;
    const dados_sg1& l = linhas_sg1[static_cast<size_t>(linha)];
    const int tipo = l.tp_frete == 0 ? 132 : (l.tp_frete == 1 ? 128 : -1);
    if (tipo >= 0) p.drawPixmap(celula.left() + 2, celula.top() + 3, icone_geral_16(tipo).pixmap(16, 16));
    if (l.ico_atchang >= 0)
        p.drawPixmap(celula.left() + 57, celula.top() + 3, icone_geral_16(l.ico_atchang).pixmap(16, 16));
}

// Shared by the buttons and the grid's keys. A disabled button stops the key too, so Ctrl+Right on
// the last page does nothing. An unknown direction is ignored.
void TfMMenu::muda_pagina1(const QString& direcao) {
    mensagens::protegido(this, [&] {
        mensagens::CursorEspera cursor;
        QToolButton* b = nullptr;
        int pagina = 0;
        if (direcao == "next") {
            b = btn_next_1;
            pagina = pagina_atual + 1;
        } else if (direcao == "previous") {
            b = btn_previous_1;
            pagina = pagina_atual - 1;
        } else if (direcao == "last") {
            b = btn_last_1;
            pagina = qt_paginas;
        } else if (direcao == "first") {
            b = btn_first_1;
            pagina = 1;
        } else {
            return;
        }
        if (!b->isEnabled()) return;
        b->setDown(true);
        repaint();
        // Releases the pressed look and repaints however the load ends.
        struct Solta {
            QToolButton* b;
            TfMMenu* w;
            ~Solta() {
                b->setDown(false);
                w->repaint();
            }
        } solta{b, this};
        // Selects the page's second row, or row 0 on a page with a single row, because load_sg1
        // clamps it.
        load_sg1(0, 1, pagina, true);
    });
}

void TfMMenu::btn_first_1Click(QObject* sender) {
    // Indexed by the buttons' Tags 0 to 3 as monta_quadros gives them.
    static const char* const direcoes[] = {"first", "previous", "next", "last"};
    const int tag = sender ? sender->property("Tag").toInt() : -1;
    if (tag >= 0 && tag < 4) muda_pagina1(QString::fromLatin1(direcoes[tag]));
}

bool TfMMenu::sg1KeyDown(int tecla, Qt::KeyboardModifiers shift) {
    // The modifiers must match exactly: Ctrl+Alt+Left, for example, is not consumed.
    const bool ctrl = shift == Qt::ControlModifier;
    const bool ctrl_shift = shift == (Qt::ControlModifier | Qt::ShiftModifier);
    if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && ctrl) {
        sg1DblClick();
        return true;
    }
    if (tecla == Qt::Key_Left && (ctrl || ctrl_shift)) {
        muda_pagina1(ctrl ? "previous" : "first");
        return true;
    }
    if (tecla == Qt::Key_Right && (ctrl || ctrl_shift)) {
        muda_pagina1(ctrl ? "next" : "last");
        return true;
    }
    return false;
}

void TfMMenu::sg1DblClick() {
    mensagens::protegido(this, [this] {
        const int r = sg1->currentRow();
        // Checked against both the grid and the array, so an empty grid or a stale current row
        // opens nothing.
        if (r < 0 || r >= sg1->rowCount() || r >= static_cast<int>(linhas_sg1.size())) return;
        // A copy, because a reload rewrites linhas_sg1.
        const dados_sg1 linha = linhas_sg1[static_cast<size_t>(r)];
        const bool reler = abre_pedven_grid(linha);
        apos_pedven_grid(linha.id_pedven, reler);
    });
}

void TfMMenu::apos_pedven_grid(int id_pedven, bool reler) {
    if (!reler) return;
    mensagens::CursorEspera cursor;
    // Reloads the same page and selects the order's row if it is still there, otherwise row 0.
    load_sg1(id_pedven, 0, pagina_atual, false);
}

// ---------------------------------------------------------------- new sale

void TfMMenu::add_pedven(int tipo) {
    mensagens::protegido(this, [&] {
        const cliente_nova_venda cliente = escolhe_cliente_nova_venda(tipo);
        // A cancelled search returns the default id_clifor 0, so no order window opens.
        if (cliente.id_clifor < 1) return;
        apos_pedven_novo(abre_pedven_novo(tipo, cliente));
    });
}

void TfMMenu::apos_pedven_novo(bool alterou) {
    if (!alterou) return;
    tmr_refresha_quadros.stop();
    tmr_refresha_quadros.start();
}

cliente_nova_venda TfMMenu::escolhe_cliente_nova_venda(int tipo) {
    const escolha_clifor e = seleciona_clifor(
        this, tipo == 0 ? QStringLiteral("NOVA ENTREGA - DEFINIR CLIENTE")
                        : QStringLiteral("NOVA VENDA (RETIRADA) - DEFINIR CLIENTE"));
    // Not confirmed: an empty value, whose id_clifor 0 means no sale.
    if (!e.confirmou) return {};
    return {e.id_clifor, e.id_tabpreco};
}

bool TfMMenu::abre_pedven_novo(int tipo, const cliente_nova_venda& cliente) {
    // Stored once, then refused over another station's change: the boards
    // are read again as after a store.
    const resultado_pedven r = abre_pedven(this, 0, cliente.id_clifor, cliente.id_tabpreco, tipo, 1, 1);
    return r.alterou || r.desatualizado;
}

fechamento_pedven TfMMenu::abre_pedven_quadro(const dados_arrpend& bloco) {
    // A tile leaves the price table as it was; the order brings its own.
    const resultado_pedven r = abre_pedven(this, bloco.id_pedven, bloco.id_clifor, pv_id_tabpreco,
                                           bloco.tp_frete, 1, 1);
    fechamento_pedven f;
    f.alterou = r.alterou;
    // The kind is compared with the tile's kind: an order switched between delivery and pick-up
    // must move boards, so a rebuild follows.
    f.mudou_frete = r.tp_frete != bloco.tp_frete;
    f.fechou = r.fechou;
    f.desatualizado = r.desatualizado;
    if (r.nao_pendente) {
        // The board was stale: the order is not opened as pending, and the
        // rebuild that follows takes its tile away.
        f.nao_pendente = true;
        // Example: order 42 is shown as "000042". Status 0 picks the cancelled message, and any
        // other status picks the finished message.
        const QString numero = QStringLiteral("%1").arg(bloco.id_pedven, 6, 10, QChar(u'0'));
        mensagens::mostra_aviso(this, QString::fromUtf8(r.lida.op_status == 0 ? MSG_VENDA_CANCELADA_OUTRA_ESTACAO
                                                                               : MSG_VENDA_FINALIZADA_OUTRA_ESTACAO)
                                          .arg(numero));
    }
    return f;
}

bool TfMMenu::abre_pedven_grid(const dados_sg1& linha) {
    // Passes the row's own statuses, where the new-order and tile calls pass 1, 1.
    const resultado_pedven r = abre_pedven(this, linha.id_pedven, linha.id_clifor, pv_id_tabpreco, linha.tp_frete,
                                           linha.op_status, linha.op_status_atend);
    // A row older than the order (changed at another station since, found
    // on opening or by a refused command) is read again, so the grid shows
    // what the database holds.
    return r.alterou || r.desatualizado;
}
