#pragma once

// Times and limits of the two link threads.
namespace LinkTiming {

// Period of the heartbeat supervision timer.
constexpr int TickMs = 1000;
// Ticks without a heartbeat frame after which a connection ends.
constexpr int MissedHeartbeatLimit = 6;
// Longest wait for bytes: about one tick, so that a host that falls silent
// is still caught by the tick limit.
constexpr int ReceiveWaitMs = 1000;
// Longest wait for one connection attempt to complete.
constexpr int ConnectTimeoutMs = 1000;
// Failed connection attempts start at most once per period.
constexpr int AttemptPeriodMs = 1000;

} // namespace LinkTiming
