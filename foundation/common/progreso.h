#pragma once
// The progress window: application-modal, shown without blocking its caller.
#include <QPointer>
#include <QString>

class QDialog;
class QLabel;

class Tarnel2Progreso {
public:
    // Shows the window with the caption; while it is open only the caption changes.
    void IniciaProgreso(const QString& titulo, int modo = 0);
    // Replaces the three lines (an omitted one becomes empty). Nothing when closed.
    void ActualizaProgreso(int modo, const QString& l1, const QString& l2 = {}, const QString& l3 = {});
    void CierraProgreso();
    bool Abierto() const;

private:
    QPointer<QDialog> ventana_;
    QLabel* lineas_[3] = {nullptr, nullptr, nullptr};
};
Tarnel2Progreso& gTarnel2Progreso();
