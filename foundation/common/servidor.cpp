#include "foundation/common/servidor.h"

#include "foundation/common/cfg.h"
#include "foundation/data/ado/cadena.h"
#include "foundation/data/db_dll.h"
#include "platform/errores.h"
#include "platform/reloj.h"
#include "platform/vbcompat.h"

#include <QTimeZone>

#include <algorithm>

bool gUsaFechaOper = false;

QString ExtraeServidor(const QString& Texto) {
    QString parte = Texto;
    const int barra = parte.indexOf(u'/');
    if (barra >= 0) parte = parte.mid(barra + 1);
    const int dos = parte.indexOf(u':');
    if (dos >= 0) parte = parte.left(dos);
    return parte;
}

std::optional<QDateTime> LeeFechaTexto(const QString& texto) {
    const auto f = plataforma::LeeFechaHost(plataforma::TrimBlancos(texto), true);
    if (!f) return std::nullopt;
    return QDateTime(f->fecha, f->hora);
}

namespace {

QDateTime SinMilisegundos(const QDateTime& f) {
    const QTime t = f.time();
    return QDateTime(f.date(), QTime(t.hour(), t.minute(), t.second()), f.timeZone());
}

}  // namespace

bool EsConexionSqlServer(DB_Dll& db) {
    const ado::CadenaConexion cadena(db.gCnn().ConnectionString());
    const QString p = cadena.valor(QStringLiteral("Provider"));
    if (plataforma::ContieneCI(p, QStringLiteral("SQLOLEDB")) || plataforma::ContieneCI(p, QStringLiteral("SQLNCLI")) ||
        plataforma::ContieneCI(p, QStringLiteral("MSOLEDBSQL")))
        return true;
    // Through ODBC, by the driver: SQL Server's own ("ODBC Driver 18 for SQL Server", "SQL Server")
    // or FreeTDS, each by its name or its library.
    if (!plataforma::ContieneCI(p, QStringLiteral("MSDASQL"))) return false;
    // A path names the driver by its file, not by the folders it lies in.
    QString driver = cadena.valor(QStringLiteral("Driver"));
    const qsizetype barra = std::max(driver.lastIndexOf(u'/'), driver.lastIndexOf(u'\\'));
    if (barra >= 0) driver = driver.mid(barra + 1);
    return plataforma::ContieneCI(driver, QStringLiteral("SQL Server")) ||
           plataforma::ContieneCI(driver, QStringLiteral("msodbcsql")) ||
           plataforma::ContieneCI(driver, QStringLiteral("FreeTDS")) ||
           plataforma::ContieneCI(driver, QStringLiteral("libtdsodbc"));
}

QDateTime FechaServidor() {
    DB_Dll& db = gDB();
    std::optional<QDateTime> resultado;
    auto rs = std::make_unique<ado::Recordset>();
    // getDate() is SQL Server's: elsewhere the query would only fail. It is opened on the
    // connection itself, not through AbrirRecordset, whose trap shows a box: a server that still
    // refuses it (a driver taken for SQL Server's) gives the clock without a word.
    if (db.gOpenFlag && EsConexionSqlServer(db)) {
        plataforma::SinError([&] {
            rs->Open(QStringLiteral("select getDate() as fecha"), &db.gCnn(), ado::adOpenForwardOnly,
                     ado::adLockReadOnly, -1);
            if (!rs->BOF()) {
                const QDateTime f = rs->Fields("Fecha").Value().toDateTime();
                if (f.isValid()) resultado = SinMilisegundos(f);
            }
        });
        plataforma::SinError([&] {
            if (rs->State() != ado::adStateClosed) rs->Close();
        });
    }
    if (resultado) return *resultado;
    if (gUsaFechaOper) {
        QString texto;
        plataforma::SinError([&] { texto = CfgSinMensajes(QStringLiteral("FECHAOPERHASTA")); });
        if (const auto f = LeeFechaTexto(texto)) return *f;
    }
    return SinMilisegundos(plataforma::Ahora());
}
