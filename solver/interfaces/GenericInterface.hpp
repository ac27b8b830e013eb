#pragma once

#include "solver/BlockArena.hpp"
#include "solver/ComputationalCell.hpp"
#include "solver/Constants.hpp"
#include "solver/HydraulicVariableSWE.hpp"
#include "solver/MeshNode.hpp"
#include "solver/interfaces/WaterBudget.hpp"

#include <cmath>
#include <cstddef>

/// Base of every interior flux and boundary condition of both physical models.
///
/// Holds the edge (two nodes in record order, unit normal ((y2 - y1)/L, (x1 - x2)/L) pointing
/// out of leftCell, horizontal length L), the cell or cells on its sides, and the values of the
/// last evaluation. Flux() evaluates the interface on the current cell states and adds its
/// contribution to the cells' flux accumulators: the flux vector (per unit length, in the
/// normal/tangent frame) is turned into x/y, scaled by L, subtracted from leftCell and, for an
/// interior flux, added to rightCell, each under that cell's lock, one lock at a time.
///
/// The helpers c, Fr, Sigma and Mu return 0 unless their depth is strictly above ZERO_DEPTH
/// (a NaN depth gives 0 as well).
class GenericInterface {
public:
  ComputationalCell* leftCell = nullptr;
  ComputationalCell* rightCell = nullptr;
  MeshNode** nodes = nullptr;
  MeshNode normal{0.0, 0.0, 0.0};
  double length = 0.0;
  int nodeCount = 2;
  HydraulicVariableSWE flux;
  HydraulicVariableSWE* rightU = nullptr;
  HydraulicVariableSWE* leftU = nullptr;
  double hL = 0.0, qxL = 0.0, qyL = 0.0, qnL = 0.0, qtL = 0.0, sigmaL = 0.0, muL = 0.0, vnL = 0.0,
         vtL = 0.0, cL = 0.0, FrL = 0.0;
  double hR = 0.0, qxR = 0.0, qyR = 0.0, qnR = 0.0, qtR = 0.0, sigmaR = 0.0, muR = 0.0, vnR = 0.0,
         vtR = 0.0, cR = 0.0;
  double etaL = 0.0, zbrL = 0.0, etaR = 0.0, zbrR = 0.0, dz = 0.0;
  double Fh = 0.0, Fqn = 0.0, Fqt = 0.0;
  double X = 0.0;

  GenericInterface() = default;
  GenericInterface(const GenericInterface&) = delete;
  GenericInterface& operator=(const GenericInterface&) = delete;
  virtual ~GenericInterface();

  /// Interfaces are cut from the interface arena in the order they are made (record order
  /// when a model reads its interfaces file), so the flux loop walks them forward in memory.
  static void* operator new(std::size_t bytes);
  static void operator delete(void* p);

  virtual void Flux() {}

  /// Celerity of gravity waves sqrt(h g).
  double c(double h) const { return h > Constants::ZERO_DEPTH ? std::sqrt(h * 9.81) : 0.0; }
  /// Signed Froude number of the unit discharge q.
  double Fr(double q, double h) const { return h > Constants::ZERO_DEPTH ? q / (c(h) * h) : 0.0; }
  /// Normal momentum flux: hydrostatic thrust g h^2 / 2 plus advection q^2 / h.
  double Sigma(double q, double h) const {
    return h > Constants::ZERO_DEPTH ? 4.905 * h * h + (q * q) / h : 0.0;
  }
  /// Tangential momentum flux qn qt / h.
  double Mu(double qn, double qt, double h) const {
    return h > Constants::ZERO_DEPTH ? (qn * qt) / h : 0.0;
  }

  /// Horizontal length of the edge from node1 to node2 (0 when they coincide).
  static double edgeLength(const MeshNode& node1, const MeshNode& node2);

protected:
  /// Stores the two nodes in record order and computes normal and length.
  void setEdge(MeshNode& node1, MeshNode& node2);

  /// Reads h, qx, qy of leftCell into hL, qxL, qyL and the normal and tangential discharges
  /// qnL = qx nx + qy ny, qtL = nx qy - ny qx.
  void readLeftDischarges() {
    leftU = &leftCell->UVal();
    hL = leftU->h;
    qxL = leftU->qx;
    qyL = leftU->qy;
    qnL = qxL * normal.x + qyL * normal.y;
    qtL = normal.x * qyL - normal.y * qxL;
  }

  /// readLeftDischarges, then the values every boundary at a wet cell works from: sigmaL, muL,
  /// cL, FrL, vnL = qnL / hL and vtL = qtL / hL.
  void readLeftState() {
    readLeftDischarges();
    sigmaL = Sigma(qnL, hL);
    muL = Mu(qnL, qtL, hL);
    cL = c(hL);
    FrL = Fr(qnL, hL);
    vnL = qnL / hL;
    vtL = qtL / hL;
  }

  /// Water part of the two-wave interior flux between the wave bounds SL <= 0 <= SR (SR > SL):
  /// Fh from the jump of the free surface (0 across a dry bank), one normal momentum flux per
  /// side with the hydrostatic thrust of the bed step dz = zR - zL, and the tangential flux
  /// carried by Fh from its upwind side. zL and zR are the beds under the water of each side
  /// (the fixed beds, or in the sediment model the beds with their layers), and dz must hold
  /// their step. Where the other side's bed stands above a side's free surface, that side's
  /// correction takes the value the bed step has at the threshold (+hL on the left, where
  /// etaL = zR; -hR on the right, where etaR = zL), so the correction is continuous and the
  /// same for either numbering of the two cells.
  void interiorWaterFluxes(double SL, double SR, bool dryBank, double zL, double zR, double& FqnL,
                           double& FqnR) {
    Fh = ((etaR - etaL) * (SL * SR) + (qnL * SR - SL * qnR)) / (SR - SL);
    if (dryBank) {
      Fh = 0.0;
    }

    const double Fq = ((qnR - qnL) * (SL * SR) + (sigmaL * SR - SL * sigmaR)) / (SR - SL);
    FqnL = Fq;
    FqnR = Fq;
    const double G = Constants::G;
    if (etaL >= zR) {
      FqnL = FqnL - ((hR + hL) * (((SL * 0.5) * G) * dz)) / (SR - SL);
    }
    if (zR > etaL) {
      FqnL = FqnL - ((hR + hL) * (((SL * 0.5) * G) * hL)) / (SR - SL);
    }
    if (etaR >= zL) {
      FqnR = FqnR - ((hR + hL) * (((SR * 0.5) * G) * dz)) / (SR - SL);
    }
    if (zL > etaR) {
      FqnR = FqnR - ((hR + hL) * (((SR * 0.5) * G) * (-hR))) / (SR - SL);
    }

    Fqt = Fh > 0.0 ? Fh * vtL : Fh * vtR;
  }

  /// Wall at a wet cell (after readLeftDischarges, sigmaL and cL): no mass or tangential flux;
  /// water moving against the wall is held back by qnL cL + sigmaL, water leaving it feels the
  /// hydrostatic thrust alone.
  void wallFluxes() {
    Fh = 0.0;
    Fqn = qnL * cL + sigmaL;
    if (qnL < 0.0) {
      Fqn = Sigma(0.0, hL);
    }
    Fqt = 0.0;
  }

  /// Transmissive boundary at a wet cell (after readLeftState): a supercritical cell passes
  /// its own flux; otherwise the flux is corrected towards the critical depth hc of the normal
  /// discharge, stored in `hc`.
  void transmissiveFluxes(double& hc) {
    if (std::fabs(FrL) > 1.0) {
      Fh = qnL;
      Fqn = sigmaL;
      Fqt = muL;
    } else {
      constexpr double kSqrtG = 3.132091952673165; // sqrt(9.81)
      hc = std::pow(std::fabs(qnL) / kSqrtG, 0.6666666666666666);
      const double d = vnL - cL;
      Fh = (hc - hL) * d + qnL;
      Fqn = (hc - hL) * (d * d) + sigmaL;
      Fqt = (Fh - qnL) * vtL + muL;
    }
  }

  /// The mass flux of an imposed unit discharge Q on a dry cell: an inflow (Q <= 0) enters, an
  /// outflow passes nothing, a dry cell having no water to give.
  static double dryImposedDischarge(double Q) { return Q > 0.0 ? 0.0 : Q; }

  /// Imposed normal and tangential discharges Q and Qt at a wet cell (after readLeftState).
  void imposedDischargeFluxes(double Q, double Qt) {
    Fh = Q;
    // Signed mismatch: for inflow (Q <= 0, qn <= 0) it equals |Q| - |qn| bit for bit, and for
    // an outflowing cell it still pushes the discharge towards Q.
    const double dq = qnL - Q;
    const double absFr = std::fabs(FrL);
    if (absFr < 1.0) {
      Fqn = dq * (cL * (1.0 + absFr)) + sigmaL;
    } else {
      const double absVn = std::fabs(vnL);
      Fqn = (sigmaL + dq * (absVn + absVn)) -
            ((dq - (hL * cL) * (1.0 - absFr)) * (vnL * vnL - cL * cL)) / (absVn * 1.5);
    }
    Fqt =
        ((Qt - qtL) * vnL + (muL + (Q - qnL) * vtL)) - (Q - qnL) * ((absFr * vtL) / (absFr + 1.0));
  }

  /// v = (Fh, nx Fqn - ny Fqt, ny Fqn + nx Fqt) times length; the fourth component hs of v
  /// is left as it is.
  void buildFluxVector(HydraulicVariableSWE& v, double fh, double fqn, double fqt) const {
    v.set_values(fh, normal.x * fqn - normal.y * fqt, normal.y * fqn + normal.x * fqt);
    v *= length;
  }
  /// The same with the sediment-layer flux as fourth component: (..., Fhs, 0, 0) times length.
  void buildFluxVector(HydraulicVariableSWE& v, double fh, double fqn, double fqt,
                       double fhs) const {
    v.set_values(fh, normal.x * fqn - normal.y * fqt, normal.y * fqn + normal.x * fqt, fhs, 0.0,
                 0.0);
    v *= length;
  }

  /// leftCell's accumulator -= v, under leftCell's lock; water leaving the cell (v.h > 0) is
  /// noted in its outflow (WaterBudget).
  void subtractFromLeft(const HydraulicVariableSWE& v) {
    leftCell->cellLock.acquire();
    leftCell->fluxBalance -= v;
    if (v.h > 0.0) {
      WaterBudget::noteOutflow(*leftCell, v.h);
    }
    leftCell->cellLock.release();
  }
  /// rightCell's accumulator += v, under rightCell's lock; water leaving the cell (v.h < 0) is
  /// noted in its outflow (WaterBudget).
  void addToRight(const HydraulicVariableSWE& v) {
    rightCell->cellLock.acquire();
    rightCell->fluxBalance += v;
    if (v.h < 0.0) {
      WaterBudget::noteOutflow(*rightCell, -v.h);
    }
    rightCell->cellLock.release();
  }
};
