#pragma once
// The search roots that stand for the drives, and the walk that finds a file under them.
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace instalador {

// The mounted local volumes, "/" first, then by path; the injected list when a test set one.
QStringList RaicesBusqueda();
void FijaRaicesBusqueda(const QStringList& raices);  // empty restores the mounted volumes

// Full path of the first file named `nombre` (ignoring case) under `raiz`: depth-first in the
// old listing order, a folder's files before its subfolders, never following a link nor
// crossing into another device, unreadable folders skipped. Empty when none, or when `detener`
// became true. With `acepta`, a file it refuses does not end the walk: the result is the first
// one it accepts, and `primero` (when given) receives the first file found of all.
QString BuscaBajo(const QString& raiz, const QString& nombre, const std::atomic_bool* detener = nullptr,
                  const std::function<bool(const QString&)>& acepta = {}, QString* primero = nullptr);

// The root that holds `ruta` (the longest one), else the first root, else "/".
QString RaizDe(const QStringList& raices, const QString& ruta);

}  // namespace instalador
