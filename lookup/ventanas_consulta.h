#pragma once
// What both lookup windows share: the values the lookup class hands them and takes back, the
// connection they read from, their bottom button bar and the keys of their search boxes.
#include "platform/errores.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class DB_Dll;
class QFrame;
class QPushButton;
class QWidget;
namespace ado {
class Recordset;
}

namespace consultas {

// What the lookup class hands a window before showing it. The tree reads only SQL,
// CampoDevuelto, CheckBoxes and Base.
struct EntradaVentana {
    QString SQL;
    QString CampoDevuelto;
    std::shared_ptr<QStringList> CmpsDevueltos;
    bool CheckBoxes = false;
    QString gConnString;  // never read
    QString FiltroInicial;
    QString CampoBusqueda;  // never read
    bool OrdenarPorLwv = false;
    bool UsaCantidades = false;
    // Connection read (gDB, or gDBUdbc for a list with UsarUDBC, when null).
    DB_Dll* Base = nullptr;
};

// The list window's own part.
struct EntradaLista : EntradaVentana {
    QVariant StkNivel1, StkNivel2, StkNivel3, StkNivel4;
    QString MuestraStock;
    QString ValoresDefault;
    bool CfgUsaConsultaLIKE = false;
    bool GrabarCfg = false;
    bool UsarUDBC = false;
    // Configuration rows (the price captions); empty reads them through Cfg.
    std::function<QString(const QString&)> LeeCfg;
    // Starts a maintenance program (key, parameter); empty uses MenuExes.
    std::function<void(const QString&, const QString&)> LanzaPrograma;
    // Folder of the column-width file (the program folder when empty).
    QString CarpetaAnchos;
};

// What a window hands back once it has hidden itself.
struct SalidaVentana {
    QVariant ValorDevuelto;
    std::shared_ptr<QStringList> Valores;
    std::shared_ptr<QStringList> Cantidades;
};

// The connection a lookup reads from: `base`, or gDB (gDBUdbc with `udbc`) when null.
DB_Dll& BaseDeConsulta(DB_Dll* base, bool udbc = false);
// Opens a lookup statement forward-only and read-only; the data-access class shows its own
// errors. True when it gave an open recordset.
bool AbreConsulta(DB_Dll& base, QString& sql, ado::Recordset& rs);

// Reads every row of `rs`, opened on `sql`, handing each to `leeFila` before moving on. A read
// error goes to the common error box with `rutina`: 4 calls `desdeElPrincipio`, opens the
// statement again and reads it from its first row; 5 keeps the rows read and goes on
// (Siguiente); any other answer, or a statement that no longer opens, gives Salir. The wait
// cursor, when one is set, is put aside while the box is shown.
plataforma::Seguir LeeFilas(DB_Dll& base, QString& sql, ado::Recordset& rs, const QString& rutina,
                            const std::function<void()>& desdeElPrincipio, const std::function<void()>& leeFila);

// The bottom bar: Aceptar at the left, Cancelar in the middle and Nueva Busqueda at the right,
// in a frame named Frame1. With Nueva Busqueda hidden, Cancelar takes its place at the right.
QFrame* ArmaBarraInferior(QWidget* ventana, QPushButton** aceptar, QPushButton** cancelar, QPushButton** nueva);

// F5 over a statement that cannot be filtered: the box says so the first time (`avisado`).
void AvisaSinFiltro(bool* avisado);

// Keys that, typed in a search box, take the focus to the rows: arrows up and down, pages.
bool VaALasFilas(int tecla);
// Shift, Ctrl and Alt held with a key; the keypad's own flag does not count.
Qt::KeyboardModifiers Modificadores(Qt::KeyboardModifiers modificadores);

}  // namespace consultas
