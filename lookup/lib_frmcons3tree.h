#pragma once
// The tree lookup window: codes nested by prefix (or the product families), incremental
// search, F5 filter on the description and the code(s) handed back.
#include "lookup/modelo_arbol.h"
#include "lookup/ventanas_consulta.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTreeView;

// The public variables are those of the two bases: what the lookup class hands in (only SQL,
// CampoDevuelto, CheckBoxes and Base are read) and what it takes back.
class Lib_FrmCons3Tree : public QDialog, public consultas::EntradaVentana, public consultas::SalidaVentana {
    Q_OBJECT
public:
    explicit Lib_FrmCons3Tree(QWidget* padre = nullptr);
    ~Lib_FrmCons3Tree() override;

    void PoneEntrada(const consultas::EntradaVentana& entrada) {
        static_cast<consultas::EntradaVentana&>(*this) = entrada;
    }
    consultas::SalidaVentana Salida() const { return *this; }

    void load();
    void Form_Load();
    void unload();
    void ArmarTreeVFamilias();
    // Adds the nodes of fetched rows (code, description[, parent code for families]).
    void AgregaFilas(const QVector<QVector<QVariant>>& filas, bool familias);
    void CmbSearch_Change(int i);
    // `tecla` is a Qt key (Qt::Key_F5 ...). True when the key was used.
    bool CmbSearch_KeyDown(int i, int tecla);
    void CmdAceptar_Click();
    void CmdCancelar_Click();
    void CmdNueva_Click();

    consultas::ModeloArbol& Modelo() { return *modelo_; }
    QTreeView* Arbol() const { return TreeV; }
    QComboBox* CajaBusqueda() const { return CmbSearch; }
    int NodoSeleccionado() const;
    void SeleccionaNodo(int nodo);
    static QString SentenciaFamilias();

protected:
    void reject() override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void Arma(bool familias);
    QString Busca(const QString& tabla, const QString& columna, const QString& codigo, bool* encontrado);

    consultas::ModeloArbol* modelo_;
    QTreeView* TreeV;
    QComboBox* CmbSearch;
    QLabel* lblFieldName;
    QFrame* Frame1;
    QPushButton* CmdAceptar;
    QPushButton* CmdCancelar;
    QPushButton* CmdNueva;
    QString sqlBase_, sqlCola_;
    bool cargada_ = false;
    bool avisoSinFiltro_ = false;  // F5 over a statement that cannot be filtered said so
};
