// Writes the sRGB profile that the filter converts pages from when colour
// management is on ("sRGB.icc" of each model's folder).
#include <lcms2.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fputs("usage: tarvo-make-icc OUTPUT.icc\n", stderr);
        return 2;
    }
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (!profile) {
        fputs("tarvo-make-icc: cannot make the sRGB profile\n", stderr);
        return 1;
    }
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    if (description) {
        cmsMLUsetASCII(description, "en", "US", "sRGB");
        cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
        cmsMLUfree(description);
    }
    const bool saved = cmsSaveProfileToFile(profile, argv[1]);
    cmsCloseProfile(profile);
    if (!saved) {
        fprintf(stderr, "tarvo-make-icc: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
