#include "foundation/data/ado/odbc.h"

namespace ado {

std::shared_ptr<Proveedor> ProveedorSqlServer() { return nullptr; }
std::shared_ptr<Proveedor> ProveedorAccess() { return nullptr; }
std::shared_ptr<Proveedor> ProveedorOdbc() { return nullptr; }
QString DialectoSqlite(const QString& sql) { return sql; }

}  // namespace ado
