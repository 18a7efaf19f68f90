#pragma once
// The list lookup window: rows of a statement (or of the pickers' options), incremental
// search, F5 filters, check marks and the values handed back to the lookup class.
#include "lookup/modelo_consulta.h"
#include "lookup/ventanas_consulta.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>

class DB_Dll;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTreeView;
class QWidget;

namespace consultas {

// The stock level of an article row: 1..4.
int NivelStock(double puntoPedido, double stock);
// A stored colour number (blue in the high byte) as a colour; none for a blank text or a
// system colour.
QColor ColorVB(const QVariant& valor);
// `valor` is one of the items of ValoresDefault (split on , ; |, blanks and quotes removed,
// case ignored); an empty value matches nothing.
bool EnValoresDefault(const QString& valoresDefault, const QString& valor);
// The table after the first "from" of a statement ("" without one).
QString TablaDeSentencia(const QString& sql);

}  // namespace consultas

// The public variables are those of the two bases: what the lookup class hands in and what it
// takes back.
class Lib_FrmCons3 : public QDialog, public consultas::EntradaLista, public consultas::SalidaVentana {
    Q_OBJECT
public:
    explicit Lib_FrmCons3(QWidget* padre = nullptr);
    ~Lib_FrmCons3() override;

    void PoneEntrada(const consultas::EntradaLista& entrada) { static_cast<consultas::EntradaLista&>(*this) = entrada; }
    consultas::SalidaVentana Salida() const { return *this; }

    // Runs the load once (the window is loaded before it is shown or its rows are walked).
    void load();
    bool cargada() const { return cargada_; }
    void Form_Load();
    // The unload: widths saved when GrabarCfg, rows cleared.
    void unload();

    void CalcularAncho();
    void Leer(int32_t Cdesde, int16_t Cuantas);
    void Encolumnar();
    // 1-based row (in the order shown) whose column `Clave` starts with the text; 0 when none.
    int32_t Busqueda(int32_t Clave, const QString& QueValor);
    // 1-based column whose caption is `Columna` (blanks trimmed, case ignored); 0 when none.
    int16_t IndiceColumna(const QString& Columna);

    // ---- Handlers ----
    void CmdAceptar_Click();
    void CmdCancelar_Click();
    void CmdNueva_Click();
    void CmdNuevo_Click();
    void CmdTodos_Click();
    void ListView1_ColumnClick(int columna);  // 1-based
    // Keys are Qt's (Qt::Key_Insert ...). True when the key was used. `texto` is the typed
    // character, when any.
    bool ListView1_KeyDown(int tecla, Qt::KeyboardModifiers modificadores = {}, const QString& texto = {});
    void CmbSearch_Change(int i);
    bool CmbSearch_KeyDown(int i, int tecla);
    bool Form_KeyDown(int tecla);

    // ---- Pickers ----
    // One column captioned `titulo` holding `filas`; the window `anchoTwips` wide.
    void PoneOpciones(const QString& titulo, const QStringList& filas, const std::vector<bool>& marcas,
                      double anchoTwips);

    // ---- For the class and the tests ----
    consultas::ModeloConsulta& Modelo() { return *modelo_; }
    QTreeView* Lista() const { return lista_; }
    QComboBox* CajaBusqueda(int i) const;
    int CantidadCajas() const { return cajas_.size(); }
    // Selected row in the order shown, -1 when none.
    int FilaSeleccionada() const;
    void SeleccionaFila(int fila);
    QString TablaConsulta() const { return tablaConsulta_; }
    QString SQLInicial() const { return sqlInicial_; }
    bool EsConsultaArticulos() const { return esArticulos_; }
    double TwipsPorPixel() const;
    double PantallaTwips() const;
    // Width of the window and of a column, in twips.
    double anchoTwips() const { return anchoTwips_; }
    double AnchoColumnaTwips(int columna) const;
    void PoneAnchoColumnaTwips(int columna, double twips);
    bool Ordenada() const { return ordenada_; }
    int ClaveOrden() const { return claveOrden_; }
    Qt::SortOrder OrdenActual() const { return orden_; }

protected:
    void reject() override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    DB_Dll& BaseActiva() { return consultas::BaseDeConsulta(Base, UsarUDBC); }
    void AgregaCaracter(const QString& c);
    void BorraCaracter();
    void UbicaCajas();
    void AplicaOrden();
    void AplicaAnchos();
    QString CeldaPorColumna(int fila, int c) const;  // c 1-based, 0 gives ""
    void Cantidad(int tecla, Qt::KeyboardModifiers modificadores);

    consultas::ModeloConsulta* modelo_;
    QLabel* Label1;
    QPushButton* CmdTodos;
    QPushButton* CmdNuevo;
    QWidget* picFields;
    QTreeView* lista_;
    QFrame* Frame1;
    QPushButton* CmdNueva;
    QPushButton* CmdCancelar;
    QPushButton* CmdAceptar;
    QVector<QComboBox*> cajas_;
    QStringList camposCajas_;
    QVector<double> anchosTwips_;
    double anchoTwips_ = 0;

    bool cargada_ = false;
    bool avisoSinFiltro_ = false;  // F5 over a statement that cannot be filtered said so
    bool esArticulos_ = false;
    int indiceBusqueda_ = 0;
    QString sqlBase_, sqlInicial_, sqlCola_, tablaConsulta_;
    bool ordenada_ = false;
    int claveOrden_ = 0;
    Qt::SortOrder orden_ = Qt::AscendingOrder;
};
