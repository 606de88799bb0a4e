// Result codes keep their Windows values: the trace log names them and
// callers test success by the sign.
#pragma once

#include <cstdint>

using HRESULT = int32_t;

// S_FALSE is positive, so SUCCEEDED counts it as success.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
// Every code from here on has its high bit set, so the cast makes it negative and FAILED is true
// for each one.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_FILEBUSY = static_cast<HRESULT>(0x80070020u);  // sharing violation
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = static_cast<HRESULT>(0x80040207u);
constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = static_cast<HRESULT>(0x8004022Au);

// Only the sign is tested, so any non-negative code, including S_FALSE, is success.
constexpr bool SUCCEEDED(HRESULT Code) { return Code >= 0; }
constexpr bool FAILED(HRESULT Code) { return Code < 0; }
