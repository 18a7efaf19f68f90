// The wizard's procedures for the host databases: the module's menu row and the users' task
// rows in every database of the host's list, and the search for the host's executable.
#include "installer/FrmInstaladorExe.h"

#include "configuracion.h"

#include "certificate/filesearch/cFindFiles.h"
#include "foundation/common/archivos.h"
#include "foundation/common/servidor.h"
#include "foundation/common/utilidades.h"
#include "foundation/data/db_dll.h"
#include "installer/bases_txt.h"
#include "platform/errores.h"
#include "platform/mensajes.h"
#include "platform/rutas.h"
#include "platform/texto.h"
#include "platform/vbcompat.h"

#include <QFileInfo>

using namespace plataforma;

namespace {

struct Modulo {
    const char* exe;
    const char* tarea;  // also CLAVE and ORDEN
    const char* titulo;
    const char* nombre;
    const char* imagen;
    const char* proceso;
};
constexpr Modulo kModulos[] = {
    {"MODVENTAS01.EXE", "D6001", "D60", "Carga de Comprobantes", "Factura", "SHELL:MODVENTAS01"},
};

const QString kSistemaHost = QStringLiteral("KX555RT");
constexpr qint64 kLargoMaximoLista = 1024 * 1024;

QString gCarpetaCN;

// Runs one statement on gDB and shows the first provider error it left. Errors are cleared
// first, so an older failure is never reported again.
void EjecutaYMuestra(QString sentencia) {
    ado::Errors& errores = gDB().gCnn().Errors();
    errores.Clear();
    int32_t afectados = 0;
    gDB().EjecutaConsultaSQL(sentencia, afectados);
    if (errores.Count() > 0) MsgBox(errores.Item(0).Description, vbCritical, QStringLiteral("ERROR"));
}

}  // namespace

void FrmInstaladorExe::FijaCarpetaBusquedaCN(const QString& carpeta) { gCarpetaCN = carpeta; }

QString FrmInstaladorExe::GeneraInsertMenu(const QString& Opcion, QString& CodigoTarea) {
    for (const Modulo& m : kModulos) {
        if (!IgualCI(Opcion, QLatin1String(m.exe))) continue;
        const QString clave = CitaTexto(QLatin1String(m.tarea));
        const QString titulo = CitaTexto(QLatin1String(m.titulo));
        CodigoTarea = QLatin1String(m.tarea);
        return QStringLiteral("IF NOT EXISTS (SELECT * FROM TA_MENU WHERE CLAVE='") + clave +
               QStringLiteral("' AND TITULO='") + titulo +
               QStringLiteral(
                   "' AND MENU='ORVO') INSERT INTO TA_MENU "
                   "(MENU,TITULO,CLAVE,NOMBRE,IMAGEN,PROCESO,HABILITADO,ORDEN) VALUES ('ORVO','") +
               titulo + QStringLiteral("','") + clave + QStringLiteral("','") + CitaTexto(QLatin1String(m.nombre)) +
               QStringLiteral("','") + CitaTexto(QLatin1String(m.imagen)) + QStringLiteral("','") +
               CitaTexto(QLatin1String(m.proceso)) + QStringLiteral("',1,'") + clave + QStringLiteral("')");
    }
    return {};
}

void FrmInstaladorExe::AutorizaEInserta() {
    RutaSistema_ = CarpetaPrograma();
    const QString lista = ResuelveRuta(Ruta(RutaSistema_, QStringLiteral("BASES.txt")));
    if (!ExisteArchivo(lista)) {
        MsgBox(QStringLiteral("No existe el archivo de bases. No se puede continuar.\r\nComuniquese con Orvo Dravik "
                              "(" CFG_TELEFONO_SOPORTE ")"),
               vbCritical, QStringLiteral("Aviso al Operador"));
        return;
    }
    // A list names a few databases: anything larger, a pipe or a device is not one, and is not
    // read into memory.
    QString texto, motivo;
    if (!LeeArchivoTextoAcotado(lista, kLargoMaximoLista, &texto, &motivo)) {
        MsgBox(QStringLiteral("El archivo de bases %1 no es válido (%2).").arg(lista, motivo), vbCritical,
               QStringLiteral("Aviso al Operador"));
        return;
    }
    DB_Dll& db = gDB();
    for (const QStringList& r : instalador::LeeRegistrosBases(texto)) {
        QString codigo;
        const QString menu = GeneraInsertMenu(NombreExe, codigo);
        if (menu.isEmpty()) continue;
        // A failing step is passed over and the next one runs.
        SinError([&] {
            if (db.gCnn().State() == ado::adStateOpen) db.gCnn().Close();
        });
        db.gUsuario = r[2];
        db.gDBName = r[1];
        db.gUserPassWord = gTarnel2Utilidades().DecodificaTexto(r[3]);
        db.gServidor = ExtraeServidor(r[4]);
        SinError([&] { db.OpenServerADODB(false, 3, QString(), true, true); });
        if (!db.gOpenFlag) continue;
        SinError([&] { EjecutaYMuestra(menu); });

        QString tareas;
        ado::Recordset rs;
        SinError([&] {
            QString consulta = QStringLiteral("SELECT * FROM TA_USUARIOS WHERE SISTEMA='") + kSistemaHost + u'\'';
            db.AbrirRecordset(consulta, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
            if (rs.State() != ado::adStateOpen) return;
            const QString tarea = CitaTexto(codigo);
            for (; !rs.EOF_(); rs.MoveNext()) {
                // User names come from the database: quoted like any other value.
                const QString u = CitaTexto(TrimBlancos(
                    gTarnel2Utilidades().ValorCampo(rs.Fields(QStringLiteral("Nombre")).Value()).toString()));
                tareas += QStringLiteral("\r\nIF NOT EXISTS (SELECT * FROM TA_TAREAS WHERE USUARIO='") + u +
                          QStringLiteral("' AND SISTEMA='") + kSistemaHost + QStringLiteral("' AND TAREA='") + tarea +
                          QStringLiteral("') INSERT INTO TA_TAREAS(USUARIO,SISTEMA,TAREA) VALUES ('") + u +
                          QStringLiteral("','") + kSistemaHost + QStringLiteral("','") + tarea + QStringLiteral("')");
            }
        });
        db.CierraRecordset(&rs);
        if (!TrimBlancos(tareas).isEmpty()) SinError([&] { EjecutaYMuestra(tareas); });
    }
}

bool FrmInstaladorExe::ExisteCN(QString& Ruta) {
    cFindFiles buscador;
    buscador.setSearchSubDirs(true);
    const QString carpeta = gCarpetaCN.isEmpty() ? QStringLiteral("/") : gCarpetaCN;
    bool hallado = false;
    // One search: it does not depend on the drive, so repeating it per drive finds nothing new.
    Paso(
        [&] {
            QString entrada;
            buscador.Find(carpeta, QString(), QStringLiteral("kx555rt.exe"), 1, entrada);
            if (!entrada.isEmpty() && ExisteArchivo(AgregaBarra(entrada) + QStringLiteral("kx555rt.exe"))) {
                Ruta = entrada;
                hallado = true;
            }
        },
        [](const ErrorRegistro& e) { return gTarnel2Utilidades().MuestraError(e); });
    return hallado;
}
