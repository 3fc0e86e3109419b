#include "dockhost/perf_answer.h"

#include <string.h>

#include <memory>

#include "dockhost/iat_patch.h"

struct PerfAnswerState {
  CRITICAL_SECTION lock;
  std::vector<uint8_t> block;
  LONG failure = ERROR_SUCCESS;
  int queries = 0;
  std::unique_ptr<ImportPatch> patch;
};
namespace {
PerfAnswerState* g_perf = nullptr;  // the one whose patch is in force

using RegQueryValueExWFn = LONG(WINAPI*)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);

LONG WINAPI AnswerPerfQuery(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                            LPDWORD size) {
  PerfAnswerState* state = g_perf;
  if (!state || key != HKEY_PERFORMANCE_DATA)
    return state ? state->patch->original<RegQueryValueExWFn>()(key, name, reserved, type, data,
                                                                size)
                 : ERROR_INVALID_FUNCTION;
  EnterCriticalSection(&state->lock);
  state->queries++;
  LONG result = state->failure;
  if (result == ERROR_SUCCESS) {
    if (!size) {
      result = ERROR_INVALID_PARAMETER;
    } else if (!data || *size < state->block.size()) {
      *size = static_cast<DWORD>(state->block.size());
      result = ERROR_MORE_DATA;
    } else {
      memset(data, 0xEE, *size);
      memcpy(data, state->block.data(), state->block.size());
      *size = static_cast<DWORD>(state->block.size());
    }
  }
  LeaveCriticalSection(&state->lock);
  return result;
}

}  // namespace

PerfDataAnswer::PerfDataAnswer(HMODULE module) : state_(new PerfAnswerState) {
  InitializeCriticalSection(&state_->lock);
  if (g_perf) return;  // the import is already answered by another one
  state_->patch.reset(new ImportPatch(module, "advapi32.dll", "RegQueryValueExW",
                                      reinterpret_cast<const void*>(&AnswerPerfQuery)));
  g_perf = state_;
}

PerfDataAnswer::~PerfDataAnswer() {
  if (g_perf == state_) {
    state_->patch.reset();
    g_perf = nullptr;
  }
  DeleteCriticalSection(&state_->lock);
  delete state_;
}

bool PerfDataAnswer::active() const { return state_->patch && state_->patch->active(); }

void PerfDataAnswer::Serve(const std::vector<uint8_t>& block) {
  EnterCriticalSection(&state_->lock);
  state_->block = block;
  state_->failure = ERROR_SUCCESS;
  LeaveCriticalSection(&state_->lock);
}

void PerfDataAnswer::Fail(LONG status) {
  EnterCriticalSection(&state_->lock);
  state_->failure = status;
  LeaveCriticalSection(&state_->lock);
}

int PerfDataAnswer::queries() const {
  EnterCriticalSection(&state_->lock);
  int n = state_->queries;
  LeaveCriticalSection(&state_->lock);
  return n;
}
