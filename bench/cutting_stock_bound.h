#pragma once
// A lower bound on the stock length a length nest of one group must use: the
// linear relaxation of the cutting-stock problem with several stock lengths,
// solved by column generation. The master problem (minimise total stock
// length, every piece length cut at least as often as asked) is a small
// revised simplex with a dense basis inverse; new patterns come from an exact
// bounded knapsack over the sixteenths of the longest stock.
//
// The bound returned is always valid, even when the iteration cap stops the
// simplex early: from any dual prices p >= 0, if the best pattern of stock L
// is worth theta*L at most, then p/theta is dual feasible and d.p/theta is a
// lower bound (Farley's bound). At the optimum theta = 1 and it equals the
// relaxation's value.
//
// The model is the nester's: piece i uses NestLength + kerf, a stock holds
// Length - safety buffer + kerf (no kerf after the last piece), standard
// stocks are unlimited.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kv::bench {

struct TBoundPiece {
  int Length = 0;  // nest length, sixteenths
  int Quantity = 0;
};

struct TBoundResult {
  double LowerBound = 0;  // total stock length, sixteenths
  double Relaxation = 0;  // value of the last master problem (an upper end)
  int Patterns = 0;
  bool Optimal = false;
};

inline TBoundResult CuttingStockLowerBound(const std::vector<TBoundPiece>& pieces,
                                           const std::vector<int>& stocks, int kerf, int safety,
                                           int iterationCap = 4000) {
  TBoundResult result;
  const int m = static_cast<int>(pieces.size());
  if (m == 0 || stocks.empty()) return result;
  std::vector<int> weight(m), demand(m);
  for (int i = 0; i < m; ++i) {
    weight[i] = pieces[i].Length + kerf;
    demand[i] = pieces[i].Quantity;
  }
  std::vector<int> room(stocks.size());
  int maxRoom = 0;
  for (std::size_t j = 0; j < stocks.size(); ++j) {
    room[j] = stocks[j] - safety + kerf;
    maxRoom = std::max(maxRoom, room[j]);
  }

  // 0/1 items of the bounded knapsack by binary splitting of each demand.
  struct Part {
    int item, count;
  };
  std::vector<Part> parts;
  for (int i = 0; i < m; ++i)
    for (int left = demand[i], k = 1; left > 0; k *= 2) {
      const int c = std::min(k, left);
      parts.push_back({i, c});
      left -= c;
    }
  const std::size_t width = static_cast<std::size_t>(maxRoom) + 1;
  std::vector<double> best(width);
  std::vector<std::uint8_t> took(parts.size() * width);

  // Best pattern of each stock under prices p: value and counts.
  auto price = [&](const std::vector<double>& p, std::vector<std::vector<int>>& patterns,
                   std::vector<double>& values) {
    std::fill(best.begin(), best.end(), 0.0);
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const int w = weight[parts[k].item] * parts[k].count;
      const double v = p[parts[k].item] * parts[k].count;
      std::uint8_t* row = &took[k * width];
      std::fill(row, row + width, 0);
      if (v <= 0) continue;
      for (int c = maxRoom; c >= w; --c) {
        const double candidate = best[c - w] + v;
        if (candidate > best[c]) {
          best[c] = candidate;
          row[c] = 1;
        }
      }
    }
    patterns.assign(stocks.size(), std::vector<int>(m, 0));
    values.assign(stocks.size(), 0.0);
    for (std::size_t j = 0; j < stocks.size(); ++j) {
      int c = room[j];
      if (c < 0) continue;
      values[j] = best[c];
      for (std::size_t k = parts.size(); k-- > 0;) {
        if (took[k * width + c]) {
          patterns[j][parts[k].item] += parts[k].count;
          c -= weight[parts[k].item] * parts[k].count;
        }
      }
    }
  };

  // Columns: cost and counts; surplus columns are -e_i with cost 0.
  struct Column {
    double cost;
    std::vector<int> a;  // empty for a surplus column
    int surplusRow = -1;
  };
  std::vector<Column> columns;
  std::vector<int> basis(m);
  // Start: for each piece, its best single-length pattern.
  for (int i = 0; i < m; ++i) {
    double bestCost = 0;
    int bestCount = 0;
    for (std::size_t j = 0; j < stocks.size(); ++j) {
      const int k = room[j] >= weight[i] ? std::min(demand[i], room[j] / weight[i]) : 0;
      if (k > 0 && (bestCount == 0 || stocks[j] / double(k) < bestCost / bestCount)) {
        bestCost = stocks[j];
        bestCount = k;
      }
    }
    if (bestCount == 0) return result;  // a piece no stock holds
    Column c{bestCost, std::vector<int>(m, 0)};
    c.a[i] = bestCount;
    basis[i] = static_cast<int>(columns.size());
    columns.push_back(std::move(c));
  }
  auto columnEntry = [&](const Column& c, int row) {
    return c.surplusRow >= 0 ? (c.surplusRow == row ? -1.0 : 0.0) : double(c.a[row]);
  };

  std::vector<double> inv(static_cast<std::size_t>(m) * m), x(m);
  auto at = [&](int r, int c) -> double& { return inv[static_cast<std::size_t>(r) * m + c]; };
  // Rebuilds the inverse of the basis and the basic values from scratch.
  auto refactor = [&]() {
    std::vector<double> a(static_cast<std::size_t>(m) * 2 * m, 0.0);
    auto A = [&](int r, int c) -> double& { return a[static_cast<std::size_t>(r) * 2 * m + c]; };
    for (int r = 0; r < m; ++r) {
      for (int k = 0; k < m; ++k) A(r, k) = columnEntry(columns[basis[k]], r);
      A(r, m + r) = 1;
    }
    for (int col = 0; col < m; ++col) {
      int pivot = col;
      for (int r = col + 1; r < m; ++r)
        if (std::fabs(A(r, col)) > std::fabs(A(pivot, col))) pivot = r;
      if (pivot != col)
        for (int k = 0; k < 2 * m; ++k) std::swap(A(pivot, k), A(col, k));
      const double d = A(col, col);
      for (int k = 0; k < 2 * m; ++k) A(col, k) /= d;
      for (int r = 0; r < m; ++r) {
        if (r == col || A(r, col) == 0) continue;
        const double f = A(r, col);
        for (int k = 0; k < 2 * m; ++k) A(r, k) -= f * A(col, k);
      }
    }
    for (int r = 0; r < m; ++r)
      for (int k = 0; k < m; ++k) at(r, k) = A(r, m + k);
    for (int r = 0; r < m; ++r) {
      double s = 0;
      for (int k = 0; k < m; ++k) s += at(r, k) * demand[k];
      x[r] = std::max(0.0, s);
    }
  };
  refactor();

  std::vector<double> duals(m), prices(m), column(m);
  std::vector<std::vector<int>> patterns;
  std::vector<double> values;
  // Patterns priced before are tried first: a scan of them is far cheaper
  // than the knapsack, which runs only when none of them pays.
  std::vector<std::size_t> pool;
  int knapsacks = 0;
  for (int iteration = 0; iteration < iterationCap * 10 && knapsacks < iterationCap; ++iteration) {
    if (iteration % 50 == 49) refactor();
    // Duals p = c_B B^-1.
    for (int k = 0; k < m; ++k) {
      double s = 0;
      for (int r = 0; r < m; ++r) s += columns[basis[r]].cost * at(r, k);
      duals[k] = s;
    }
    double objective = 0;
    for (int r = 0; r < m; ++r) objective += columns[basis[r]].cost * x[r];
    result.Relaxation = objective;
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(objective) / m);

    // Entering column: a negative dual lets its surplus in; else a pooled
    // pattern that pays; else the knapsack's pattern with the best value per
    // unit of stock, while it pays.
    int surplus = -1;
    for (int i = 0; i < m; ++i)
      if (duals[i] < -tolerance) surplus = i;
    Column entering;
    if (surplus >= 0) {
      entering = Column{0.0, {}, surplus};
    } else {
      double bestReduced = 0;
      std::size_t bestPooled = columns.size();
      for (std::size_t c : pool) {
        double worth = 0;
        for (int i = 0; i < m; ++i) worth += duals[i] * columns[c].a[i];
        const double reduced = (columns[c].cost - worth) / columns[c].cost;
        if (reduced < bestReduced - 1e-9) {
          bestReduced = reduced;
          bestPooled = c;
        }
      }
      if (bestPooled < columns.size()) {
        entering = columns[bestPooled];
      } else {
        ++knapsacks;
        for (int i = 0; i < m; ++i) prices[i] = std::max(0.0, duals[i]);
        price(prices, patterns, values);
        double theta = 0, dualValue = 0;
        std::size_t bestStock = 0;
        for (std::size_t j = 0; j < stocks.size(); ++j)
          if (values[j] / stocks[j] > theta) {
            theta = values[j] / stocks[j];
            bestStock = j;
          }
        for (int i = 0; i < m; ++i) dualValue += prices[i] * demand[i];
        if (theta > 0) result.LowerBound = std::max(result.LowerBound, dualValue / std::max(theta, 1.0));
        if (theta <= 1 + 1e-9 || objective - result.LowerBound <= 1e-9 * objective) {
          result.Optimal = true;
          break;
        }
        // The other stocks' best patterns join the pool for later rounds.
        for (std::size_t j = 0; j < stocks.size(); ++j)
          if (j != bestStock && values[j] > stocks[j] * (1 + 1e-9)) {
            pool.push_back(columns.size());
            columns.push_back(Column{double(stocks[j]), patterns[j]});
          }
        entering = Column{double(stocks[bestStock]), patterns[bestStock]};
      }
    }
    for (int r = 0; r < m; ++r) {
      double s = 0;
      for (int k = 0; k < m; ++k) s += at(r, k) * columnEntry(entering, k);
      column[r] = s;
    }
    int leave = -1;
    double ratio = 0;
    for (int r = 0; r < m; ++r) {
      if (column[r] <= 1e-11) continue;
      const double q = x[r] / column[r];
      if (leave < 0 || q < ratio - 1e-12 || (q <= ratio + 1e-12 && basis[r] < basis[leave])) {
        leave = r;
        ratio = q;
      }
    }
    if (leave < 0) break;  // unbounded cannot happen with costs > 0; stop safely
    const double pivot = column[leave];
    for (int k = 0; k < m; ++k) at(leave, k) /= pivot;
    x[leave] /= pivot;
    for (int r = 0; r < m; ++r) {
      if (r == leave || column[r] == 0) continue;
      const double f = column[r];
      for (int k = 0; k < m; ++k) at(r, k) -= f * at(leave, k);
      x[r] = std::max(0.0, x[r] - f * x[leave]);
    }
    if (entering.surplusRow < 0) pool.push_back(columns.size());
    basis[leave] = static_cast<int>(columns.size());
    columns.push_back(std::move(entering));
  }
  result.Patterns = static_cast<int>(columns.size());
  return result;
}

}  // namespace kv::bench
