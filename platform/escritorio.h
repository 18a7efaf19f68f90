#pragma once
// Opening documents and addresses, choosing files and folders.
#include <QString>
#include <functional>

class QWidget;

namespace plataforma {

// Opens a file with its program, an http(s) address in the browser, a mailto one in the mail program.
// One pair of enclosing double quotes is removed first. False when nothing could open it; a web
// page or an e-mail address that could not be opened is shown as its address, in a box the user
// can copy it from.
bool AbreDocumento(const QString& destino);

// File-open chooser. `filtro` uses the old "desc|*.EXT|desc2|*.X" form; patterns also match
// lower case. Returns the chosen path, or an empty string when cancelled.
QString EligeArchivo(QWidget* padre, const QString& titulo, const QString& filtro, const QString& inicial = {});
// Converts the old filter form to Qt's ("desc (*.EXT *.ext);;...").
QString FiltroQt(const QString& filtroViejo);

// Folder chooser; empty when cancelled.
QString EligeCarpeta(QWidget* padre, const QString& titulo, const QString& inicial = {});

// Test hooks; an empty function restores the real behaviour. The opening hook stands for the
// desktop's program: false is "no program could open it".
using GanchoAbre = std::function<bool(const QString& destino)>;
using GanchoEligeArchivo = std::function<QString(const QString& titulo, const QString& filtro)>;
using GanchoEligeCarpeta = std::function<QString(const QString& titulo, const QString& inicial)>;
void FijaGanchoAbre(GanchoAbre g);
void FijaGanchoEligeArchivo(GanchoEligeArchivo g);
void FijaGanchoEligeCarpeta(GanchoEligeCarpeta g);

}  // namespace plataforma
