// The window classes a dock provides to its docklets: the configuration dialog's spin
// control is of the up-down class, which the docklet does not register itself.
#pragma once

namespace dockhost {

void RegisterDockControls();

}  // namespace dockhost
