#pragma once

namespace tessel {

// Makes the scene graph reachable from the core (the director switching
// scenes, the event dispatcher ordering listeners by their nodes). Every
// node construction makes sure it is installed, so the core sees nodes as
// soon as any exist.
void installSceneGraphBridge();

}  // namespace tessel
