#pragma once

#include <istream>
#include <ostream>

/// A mesh point: horizontal coordinates x, y, elevation z and a bed level zb carried with it.
class MeshNode {
public:
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double zb = 0.0;

  MeshNode() = default;
  MeshNode(double x_, double y_, double z_) : x(x_), y(y_), z(z_), zb(z_) {}
  /// A copy never carries a bed level below its elevation.
  MeshNode(const MeshNode& o) : x(o.x), y(o.y), z(o.z), zb(o.zb < o.z ? o.z : o.zb) {}
  MeshNode& operator=(const MeshNode& o) = default;

  /// Sets the coordinates; zb is left unchanged.
  void SetNode(double x_, double y_, double z_) {
    x = x_;
    y = y_;
    z = z_;
  }

  /// Horizontal distance to `o`; z plays no part.
  double HDistance(const MeshNode& o) const;
};

/// Writes x, y and z, each followed by a TAB, in the stream's current format.
std::ostream& operator<<(std::ostream& os, const MeshNode& node);
/// Reads x, y and z; zb is left unchanged.
std::istream& operator>>(std::istream& is, MeshNode& node);
