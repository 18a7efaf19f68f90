#pragma once
// Grid items for the help panels: the window's grid places each panel and the controls inside
// it, so they line up with the controls of the window that lie over the panel.
#include <QList>
#include <QWidget>
#include <QWidgetItem>

class ItemEnPanel;

// The items keep their sizes between layout passes, as the grid's own items do: the word-wrapped
// hints inside the panels are otherwise laid out again at every height the grid asks for.

// A panel over its cells, a little larger so its border clears what it holds. It keeps its
// place while hidden, so the window does not move when a help step comes and goes.
class ItemPanel : public QWidgetItemV2 {
public:
    static constexpr int kBorde = 3;  // less than the grid's spacing
    using QWidgetItemV2::QWidgetItemV2;
    bool isEmpty() const override { return false; }
    void setGeometry(const QRect& r) override;

private:
    friend class ItemEnPanel;
    QList<ItemEnPanel*> hijos_;
};

// A control inside a panel, placed by the window's grid: its cell, in the window's coordinates,
// is moved into the panel's. Add it to a grid already joined to the window's layout (joining a
// layout moves its controls to the window). It keeps its place while hidden.
class ItemEnPanel : public QWidgetItemV2 {
public:
    ItemEnPanel(QWidget* w, ItemPanel* panel) : QWidgetItemV2(w) { panel->hijos_.append(this); }
    bool isEmpty() const override { return false; }
    void setGeometry(const QRect& r) override {
        celda_ = r;
        Coloca();
    }
    // The grid may place the panel after its controls: the panel places them again.
    void Coloca() { QWidgetItem::setGeometry(celda_.translated(-Desplazamiento())); }

private:
    QPoint Desplazamiento() const { return widget()->parentWidget()->pos(); }
    QRect celda_;
};

inline void ItemPanel::setGeometry(const QRect& r) {
    QWidgetItem::setGeometry(r.adjusted(-kBorde, -kBorde, kBorde, kBorde));
    for (ItemEnPanel* h : hijos_) h->Coloca();
}
