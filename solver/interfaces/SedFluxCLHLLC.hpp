#pragma once

#include "solver/interfaces/GenericInterface.hpp"

/// Interior flux of the shallow-water/Exner model (flux scheme 1, "LHLLC").
///
/// The water fluxes are those of HydroFluxLHLLC (HLL form on the free-surface level, dry-bank
/// test, bed-step correction of each side's normal momentum flux, tangential flux upwinded with
/// the mass flux), with wave speeds of the coupled water/bed system: per wet side
/// lambda = sqrt((|vn| - c)^2 - 4 G h dqsdh / ((1 - porosity) ||vn| + c|)) (||vn| - c| when
/// ||vn| + c| <= 1e-4), taken from the speed |vn| along the normal's line so that the speeds do
/// not depend on which side is "left", and
///   vn >= 0: S1 = ((vn - c) - lambda) / 2, S2 = ((vn - c) + lambda) / 2, S3 = c + vn,
///   vn <  0: S1 = vn - c, S2 = ((c + vn) - lambda) / 2, S3 = ((vn + c) + lambda) / 2.
/// The water bounds are SL = min(S1L, S1R, 0) and SR = max(S3L, S3R, 0). The sediment-layer
/// flux Fhs (fourth component of both vectors) uses the same HLL form on hs and the normal bed
/// load qsn, with the downstream bound replaced by the middle waves S2: SR = max(S2L, S2R, 0)
/// when the mean normal velocity is positive, SL = min(S2L, S2R, 0) otherwise; it is divided
/// by (1 - porosity). The jump term (hsR - hsL) SL SR spreads layer from the thicker side, but
/// not onto a side whose fixed bed stands above the donor's fixed bed plus its layer (there it
/// is 0: only the bed load carries layer up a bed step). No layer leaves a side whose layer is
/// not thicker than ZERO_DEPTH: an Fhs that would leave it is 0.
///
/// The water stands on the bed with its layer, zb = zbr + hs: the bed step dz = zbR - zbL and
/// the four bed-step tests of the normal momentum fluxes take zb, so that water at rest over a
/// layer thicker on one side (a surface flat in zb + h) gives no flux. A dry side whose zb lies
/// above the other side's free surface exchanges neither water nor layer. Only the layer's own
/// jump rule above looks at the fixed beds zbr.
///
/// A dry side (depth not above ZERO_DEPTH, or NaN) contributes zero discharges, velocities and
/// wave speeds; when both sides are dry nothing is added. When the bounds give no positive
/// spread, the corresponding fluxes (water, or Fhs) are zero: every evaluation starts afresh and
/// nothing of an earlier one is applied again.
class SedFluxCLHLLC : public GenericInterface {
public:
  HydraulicVariableSWE fluxL;
  HydraulicVariableSWE fluxR;
  double hsL = 0.0, qsxL = 0.0, qsyL = 0.0, qsnL = 0.0;
  double hsR = 0.0, qsxR = 0.0, qsyR = 0.0, qsnR = 0.0;
  double FqnL = 0.0, FqnR = 0.0;
  double Fhs = 0.0;
  double S1L = 0.0, S2L = 0.0, S3L = 0.0;
  double S1R = 0.0, S2R = 0.0, S3R = 0.0;
  double SL = 0.0, SR = 0.0;
  double lambda = 0.0;

  SedFluxCLHLLC(ComputationalCell& left, ComputationalCell& right, MeshNode& node1,
                MeshNode& node2);
  ~SedFluxCLHLLC() override;

  void Flux() override;

  /// Spread lambda between the two slower waves of the coupled water/bed system of a wet side
  /// with normal velocity vn and celerity cc; the bed load (dqsdh <= 0) widens it.
  static double bedLoadSpread(double h, double vn, double cc, double dqsdh, double p) {
    const double a = std::fabs(vn + cc);
    if (a > 1e-4) {
      return std::sqrt((vn - cc) * (vn - cc) - ((h * 39.24) * dqsdh) / ((1.0 - p) * a));
    }
    return std::fabs(vn - cc);
  }

private:
  /// lambda and the three wave speeds (S1, S2, S3) of a wet side.
  void waveSpeeds(double h, double vn, double cc, double dqsdh, double p, double& S1, double& S2,
                  double& S3);
};
