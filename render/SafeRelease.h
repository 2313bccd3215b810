#pragma once
// Reference handling shared by every holder of a COM interface pointer.

// Releases *holder and sets it to null; a null pointer is left alone.
template <class T>
inline void SafeRelease(T** holder) {
  if (holder && *holder) {
    (*holder)->Release();
    *holder = nullptr;
  }
}

// *holder takes its own reference on source and drops what it held before. Assigning
// the held pointer to itself changes nothing (releasing first could free it).
template <class T>
inline void AssignRef(T** holder, T* source) {
  if (*holder == source) return;
  if (source) source->AddRef();
  SafeRelease(holder);
  *holder = source;
}
