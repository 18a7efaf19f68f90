#pragma once
// The Access/Jet providers on the sqlite3 C API: the Data Source file read as an SQLite database.
#include <memory>

#include "foundation/data/ado/proveedor.h"

namespace ado {

// Access/Jet providers: the Data Source file as an SQLite database (never created).
std::shared_ptr<Proveedor> ProveedorAccess();

// The SQL Server forms the host statements use, turned into SQLite's (quoted literals kept).
QString DialectoSqlite(const QString& sql);
// The statements of a batch, split at the ";" outside literals (SQLite runs one at a time).
QStringList DivideLote(const QString& sql);
// Where those statements lie in the batch, so that a large one is not copied piece by piece.
struct TramoLote {
    qsizetype desde = 0;
    qsizetype largo = 0;
};
QList<TramoLote> TramosLote(const QString& sql);

// Type and DefinedSize of a column from the type SQLite's table declares for it; false when the
// declared name says nothing (a CHAR without its length takes `largoSinDeclarar`).
bool TipoDeclaradoSqlite(const QString& declarado, int32_t largoSinDeclarar, int& tipo, int32_t& tamano);
// A date kept as text ("2024-01-15 10:30:05", ISO forms) as a date; other text stays text.
QVariant FechaDeTextoSqlite(const QString& texto);

}  // namespace ado
