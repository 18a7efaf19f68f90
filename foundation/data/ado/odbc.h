#pragma once
// The built-in providers, all on the unixODBC C API.
#include <memory>

#include "foundation/data/ado/proveedor.h"

namespace ado {

// The FreeTDS connection string for an old SQL Server one.
QString CadenaFreeTds(const CadenaConexion& cadena, const QString& usuario, const QString& clave);
// SQL Server providers: the FreeTDS driver.
std::shared_ptr<Proveedor> ProveedorSqlServer();
// Access/Jet providers: the Data Source file as an SQLite database (never created).
std::shared_ptr<Proveedor> ProveedorAccess();
// The ODBC provider: the rest of the string is an ODBC connection string.
std::shared_ptr<Proveedor> ProveedorOdbc();

// The SQL Server forms the host statements use, turned into SQLite's (quoted literals kept).
QString DialectoSqlite(const QString& sql);
// The statements of a batch, split at the ";" outside literals (SQLite runs one at a time).
QStringList DivideLote(const QString& sql);

}  // namespace ado
