#pragma once
// Advertising pictures: the list and pictures downloaded from the maker's site at start and
// shown one after the other in the window's picture box.
#include <QPixmap>
#include <QString>
#include <memory>

#include "certificate/ClsBorraCache.h"

class QLabel;

class ModDescargaIMG {
public:
    // Cleans the site's cached entries, downloads the list into the program folder and each
    // listed picture into `carpeta`. `falla` becomes true when the list cannot be downloaded.
    void DescargarImagenesWeb(const QString& carpeta, bool& falla);
    // Shows the next "PB_" picture of `carpeta` in `PicPublicidad` and sets LinkPublicidad.
    void MostrarImagenPublicidad(QLabel* PicPublicidad, const QString& carpeta);
    // Deletes the cached entries of the site.
    void BorrarCacheWeb();

    QString LinkPublicidad;
    int32_t CantidadImagenes = 0;
    QString ImagenSiguiente;

    // Name of the local copy of the list, in the program folder.
    static QString ArchivoLista();
    // The fixed picture shown instead when the site cannot be reached (built into the program).
    static QPixmap ImagenAuxiliar();
    // A list line usable as a file name in the picture folder (no folder parts).
    static bool NombreSimple(const QString& nombre);

private:
    std::unique_ptr<ClsBorraCache> paginas_;
};

// The program's one instance, and the module procedures over it.
ModDescargaIMG& ModuloImagenes();
void DescargarImagenesWeb(const QString& carpeta, bool& falla);
void MostrarImagenPublicidad(QLabel* PicPublicidad, const QString& carpeta);
QString& LinkPublicidad();
