// The enumerations that name every choice a print job can carry, from the
// PPD option that sets a value to the command byte that carries it. Plain
// values only, so that the command encoders need nothing of the PPD API.
#ifndef TARVO_JOB_JOBENUMS_H
#define TARVO_JOB_JOBENUMS_H

// Ribbon type; the value travels in every colour panel head.
typedef enum rbn_type_e {
    RBN_YMCK = 0,
    RBN_YMCKK = 1,
    RBN_YMCK_HALF = 2,
    RBN_YMCKK_HALF = 3,
    RBN_YMCKO = 4,
    RBN_YMCKH = 5,
    RBN_YMCFK = 6,
    RBN_YMCKI = 7,
    RBN_YMCKIKI = 8,
    RBN_YMCKU = 9,
    RBN_K = 10,
    RBN_YMCKT = 11,
    RBN_YMCKOK = 12,
    RBN_YMCKO_HALF = 13,
    RBN_YMCKO_T = 14,
    RBN_YMCPgKO = 15,
    RBN_YMCKOKO = 16,
    RBN_YMCPsKO = 17,
    RBN_YMCUKO = 18,
    RBN_YMCKOO = 19,
    RBN_YMCKO_300 = 20,
    RBN_YMCKO_300_E = 21,
    RBN_YMCKO_500_E_N = 22,
    RBN_YMCKO_350_E = 23,
    RBN_YMCS = 24,
    RBN_YMCSK = 25,
    RBN_YMCKS = 26,
    RBN_WHITE = 27,
    RBN_YMCKSI = 28,
    RBN_YMCK_ROSE = 29,
    RBN_WHITE_DIRECT = 30,
    RBN_BLACK_SPECIAL = 31,
    RBN_YMCWK = 32,
    RBN_WHITE_UNSPECIAL = 33,
    RBN_YMCW = 34,
    RBN_K2PLASTIC = 35,
    RBN_K3PAPER = 36,
    RBN_MAX = 37,
    RBN_RW = 0,
} rbn_type;

// Parameter of the feed-card command.
typedef enum send_card_type_e {
    SEND_CARD_NORMAL = 0,
    SEND_CARD_PRINT_BACK = 1,
} send_card_type;

// Card thickness of the retransfer printers' card-type command.
typedef enum card_type_e {
    CARD_THICK = 0,
    CARD_THIN = 1,
} card_type;

typedef enum print_side_type_e {
    PRINT_SIDE_AUTO = 0,
    PRINT_SIDE_FRONT = 1,
    PRINT_SIDE_BACK = 2,
    PRINT_SIDE_SINGLE = 3,
} print_side_type;

typedef enum print_type_e {
    PRINT_TYPE_NORMAL = 0,
    PRINT_TYPE_SPLIT = 1,
} print_type;

// Dpi mode of the print-area commands; there is no value 3.
typedef enum dpi_mode_e {
    DPI_300_300 = 1,
    DPI_300_600 = 2,
    DPI_300_1200 = 4,
    DPI_600_600 = 0,
} dpi_mode;

typedef enum duplex_e {
    DUP_SIMPLEX = 0,
    DUP_HORIZONTAL = 1,
    DUP_VERTICAL = 1,
} duplex_t;

// Which card sides are turned by 180 degrees.
typedef enum rotate_e {
    ROTATE_NONE = 0,
    ROTATE_FRONT = 1,
    ROTATE_BACK = 2,
    ROTATE_BOTH = 3,
} rotate_t;

// Printer model; each value is the model number of the model's PPD.
typedef enum printer_e {
    Tavik = 1,
    Morlen = 2,
    Brival = 3,
    Quessa = 4,
    Zandor = 5,
    Ulvana = 6,
    Pelvar = 7,
} printer_t;

typedef enum side_e {
    FRONT = 0,
    BACK = 1,
} side_t;

// Rewritable card stock, sent by name in a text command.
typedef enum rw_card_type_e {
    RW_CARD_MITSUBISHI_BALCK = 0,
    RW_CARD_MITSUBISHI_BLUE = 1,
    RW_CARD_THIN = 2,
    RW_CARD_CUSTOM1 = 3,
    RW_CARD_CUSTOM2 = 4,
    RW_CARD_CUSTOM3 = 5,
} rw_card_type;

typedef enum rw_card_input_e {
    RW_CARD_INPUT_FEEDER = 0,
    RW_CARD_INPUT_MANUAL = 1,
    RW_CARD_INPUT_AUTO = 2,
} rw_card_input;

typedef enum rw_card_output_e {
    RW_CARD_OUTPUT_HOPPER = 0,
    RW_CARD_OUTPUT_MANUAL = 1,
} rw_card_output;

typedef enum halftone_e {
    HALFTONE_ERROR_DIFF = 0,
    HALFTONE_ORDER_DITHER = 1,
    HALFTONE_BLACK_WIHTE = 2,
} halftone;

// Second transfer of the retransfer printers.
typedef enum twice_transfer_e {
    TWICE_TRANSFER_DISABLE = 0,
    TWICE_TRANSFER_BLANK_CONTENT = 1,
    TWICE_TRANSFER_CONTENT_BLANK = 2,
} twice_transfer_t;

// Erase pattern of a rewritable side; each names an erase bitmap.
typedef enum rw_erasing_e {
    RW_ERASING_FULL = 0,
    RW_ERASING_NO = 1,
    RW_ERASING_ISO = 2,
    RW_ERASING_AFNOR = 3,
    RW_ERASING_MAGNETIC = 4,
    RW_ERASING_CUSTOM = 5,
    RW_ERASING_CUSTOM_R = 6,
} rw_erasing;

// Which layers of a Quessa card side are printed.
typedef enum quessa_print_area_e {
    QUESSA_ALL = 0,
    QUESSA_TAVIK = 1,
    QUESSA_RW = 2,
} quessa_print_area;

#endif
