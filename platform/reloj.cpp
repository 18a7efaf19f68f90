/*
 * Gives the time from the clock installed by FijaReloj, else the system's local time.
 */
#include "platform/reloj.h"

namespace plataforma {
namespace {
std::function<QDateTime()> gReloj;
}
QDateTime Ahora() { return gReloj ? gReloj() : QDateTime::currentDateTime(); }
void FijaReloj(std::function<QDateTime()> reloj) { gReloj = std::move(reloj); }
}  // namespace plataforma
