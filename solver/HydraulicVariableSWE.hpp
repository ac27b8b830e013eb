#pragma once

#include <ostream>

/// Six-component hydraulic vector: depth h, unit discharges qx and qy, sediment-layer thickness
/// hs and bed-load discharges qsx and qsy. It serves as a cell's state, flux accumulator,
/// source term and depth record, and as an interface's flux vector.
/// The arithmetic operators act on h, qx, qy and hs only; qsx and qsy are left unchanged.
class HydraulicVariableSWE {
public:
  double h = 0.0;
  double qx = 0.0;
  double qy = 0.0;
  double hs = 0.0;
  double qsx = 0.0;
  double qsy = 0.0;

  void set_values(double h_, double qx_, double qy_) {
    h = h_;
    qx = qx_;
    qy = qy_;
  }
  void set_values(double h_, double qx_, double qy_, double hs_, double qsx_, double qsy_) {
    h = h_;
    qx = qx_;
    qy = qy_;
    hs = hs_;
    qsx = qsx_;
    qsy = qsy_;
  }

  HydraulicVariableSWE& operator+=(const HydraulicVariableSWE& o) {
    h += o.h;
    qx += o.qx;
    qy += o.qy;
    hs += o.hs;
    return *this;
  }
  HydraulicVariableSWE& operator-=(const HydraulicVariableSWE& o) {
    h -= o.h;
    qx -= o.qx;
    qy -= o.qy;
    hs -= o.hs;
    return *this;
  }
  HydraulicVariableSWE& operator*=(double k) {
    h *= k;
    qx *= k;
    qy *= k;
    hs *= k;
    return *this;
  }
};

/// Writes h, qx and qy, each followed by a TAB, in the stream's current format.
std::ostream& operator<<(std::ostream& os, const HydraulicVariableSWE& v);
