#pragma once
// The backup of the installed module into the host folder's BCK_ACTUALIZACIONES, written so
// that nothing others planted in that shared folder is read or written through.
#include <QString>

#include <functional>

#include <sys/types.h>

namespace instalador {

enum class Respaldo {
    SinModulo,  // no module installed (nothing, a link or a folder at its name): nothing to keep
    Hecho,
    Fallido,  // `error` says why; the install must not go on
};

// Copies <carpetaHost>/<nombre> (any letter case) to <carpetaHost>/BCK_ACTUALIZACIONES/<nombre>.
// The module is read only as a regular file, never through a link, nor when another user holds
// it in a shared folder with the sticky bit (PuedeReemplazarArchivo); the backup folder is used
// only when it is a real folder of this user or of root (made when missing); the backup is a
// new file renamed over the older one, with the permission bits ModoDeReemplazo gives for the
// module. `rutaRespaldo` gets the backup's path.
Respaldo RespaldaModulo(const QString& carpetaHost, const QString& nombre, QString* rutaRespaldo,
                        QString* error = nullptr);

// The kernel's copy between two open files at their offsets (copy_file_range): the bytes
// copied, 0 at the end, -1 with errno. Tests replace it to refuse; empty restores.
using CopiaEnNucleo = std::function<ssize_t(int origen, int destino, size_t largo)>;
void FijaCopiaEnNucleo(CopiaEnNucleo copia);

}  // namespace instalador
