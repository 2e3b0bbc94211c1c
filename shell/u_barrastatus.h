#pragma once
// The main window's status bar: fixed-width panels side by side.
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QPainter;

// A bar of fixed-width panels side by side. Panels are drawn with their text
// (centred or left-aligned); owner-drawn panels are painted by a callback.
class TBarraStatus : public QWidget {
    Q_OBJECT
public:
    struct painel {
        QString texto;
        int largura = 0;
        bool centrado = true;
        bool do_dono = false;
    };

    explicit TBarraStatus(QWidget* parent = nullptr);

    int quantidade() const { return static_cast<int>(paineis_.size()); }
    QString texto(int i) const { return paineis_.at(i).texto; }
    int largura(int i) const { return paineis_.at(i).largura; }
    void define_texto(int i, const QString& t);
    void define_largura(int i, int largura);
    // Width of a text on the bar's canvas.
    int largura_texto(const QString& t) const;
    // Rectangle of a panel in the bar's coordinates.
    QRect retangulo(int i) const;
    // The panel under x: the first whose running sum of widths reaches x;
    // only the panels before the last are tested, so a point right of them
    // counts as the one before the last. Panels of width 0 are never found.
    int painel_em(int x) const;

    std::function<void(QPainter&, int, const QRect&)> ao_desenhar;

signals:
    void duplo_clique(QPoint posicao);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    QSize sizeHint() const override;

private:
    std::vector<painel> paineis_;
};
