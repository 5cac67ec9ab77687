#pragma once

#include "framework/opengl/MeshGeometry.h"

#include <vector>

// The 3D view's shapes, built once and shared by every marker: a head with a
// nose for the listener, a pointed drop for an object (nose along +z, the
// mesh's forward direction), and the room's twelve edges as line pairs.
namespace PannerMeshes
{
const std::vector<KZ::MeshVertex>& listener();
const std::vector<KZ::MeshVertex>& object();
const std::vector<KZ::MeshVertex>& roomEdges();
} // namespace PannerMeshes
