#pragma once
// A real SQLite file opened as gDB for the lookup tests.
#include "foundation/data/db_dll.h"
#include "platform/rutas.h"
#include "tests/support/apoyo.h"
#include "tests/support/sqlite_prueba.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace pruebas {

// Sends the common error log (QVERR.LOG) to `carpeta` for the life of the scope.
class LogComunEn {
public:
    explicit LogComunEn(const QString& carpeta) : ruta_(carpeta + "/QVERR.LOG") {
        for (const char* v : {"TEMP", "temp", "Temp", "TMP", "tmp", "Tmp"}) qunsetenv(v);
        plataforma::FijaCarpetaTemporal(carpeta);
    }
    QString ruta() const { return ruta_; }

private:
    RestauraEntorno entorno_{"TEMP", "temp", "Temp", "TMP", "tmp", "Tmp"};
    Restaura temporal_{plataforma::FijaCarpetaTemporal};
    QString ruta_;
};

class BaseConsultas : public ::testing::Test {
protected:
    void AbreBase(const char* esquema) {
        ruta = dir.filePath("base.db");
        EjecutaSqlite(ruta, esquema);
        gDB().gLogErr = dir.filePath("errores.log");
        gDB().OpenServerADODB(false, 3, QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + ruta, false,
                              true);
        ASSERT_TRUE(gDB().gOpenFlag);
    }
    void TearDown() override { LiberaBasesGlobales(); }
    // Runs a statement and returns the first column of every row.
    QStringList Columna(QString sql) {
        ado::Recordset rs;
        gDB().AbrirRecordset(sql, rs);
        QStringList r;
        while (rs.State() == ado::adStateOpen && !rs.Eof()) {
            r << rs.Fields(0).Value().toString();
            rs.MoveNext();
        }
        gDB().CierraRecordset(&rs);
        return r;
    }
    QTemporaryDir dir;
    QString ruta;
};

}  // namespace pruebas
