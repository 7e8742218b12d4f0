#include "platform/base/gui/gui_int.h"
namespace gui {
bool qt_disponible() { return false; }
std::unique_ptr<backend> backend_qt() { return nullptr; }
}
