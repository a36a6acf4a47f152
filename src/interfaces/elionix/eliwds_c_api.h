/* The C interface of the Elionix spectrometer library (eliwds): what a
 * shared library named by Elionix in [Libraries] of TARNIVEX.INI exports,
 * each call by its name. docs/vendor-libraries.md gives the meaning of every
 * argument and result. Every call returns a status, negative when it failed;
 * outputs are written through the pointers during the call only. */
#ifndef VELLOGRAPH_ELIWDS_C_API_H
#define VELLOGRAPH_ELIWDS_C_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VG_ELIWDS_CALL __attribute__((visibility("default")))

VG_ELIWDS_CALL int32_t Winip(void);
VG_ELIWDS_CALL int32_t Winix(void);
VG_ELIWDS_CALL int32_t Winic(void);
VG_ELIWDS_CALL int32_t Wislit(void);
VG_ELIWDS_CALL int32_t Wvacuum(void);
VG_ELIWDS_CALL int32_t Wssp(int32_t position);
VG_ELIWDS_CALL int32_t Wccr(int32_t slot);
VG_ELIWDS_CALL int32_t Wccrs(int32_t* slot, int32_t* complete);
VG_ELIWDS_CALL int32_t Wrowl(int32_t rowland);
VG_ELIWDS_CALL int32_t Wslit(int32_t size);
VG_ELIWDS_CALL int32_t Whvof(int32_t mode);
VG_ELIWDS_CALL int32_t Wsph(int32_t baseline, int32_t window);
VG_ELIWDS_CALL int32_t Wshv(int32_t bias);
VG_ELIWDS_CALL int32_t Wsag(int32_t gain);
VG_ELIWDS_CALL int32_t Wmsr_Start(float seconds);
VG_ELIWDS_CALL int32_t Wmsr_Read(int32_t* counts);

#ifdef __cplusplus
}
#endif

#endif
