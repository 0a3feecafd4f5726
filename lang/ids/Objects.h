// The language library's ids of the graphic object classes and their property dialogs. Only #define
// lines here, commented as lang/Resource.h says.
#pragma once

// The display name of a graphic object class is the string of its type id, from the base
// object's to the XY graph's.
#define IDS_OBJECT_TYPE_FIRST 2000
#define IDS_OBJECT_TYPE_LAST 2034

// The lines of the variable-slot choice: the enable (condition) variable, and the numbered
// variable ("%s %d" with its number).
#define IDS_ENABLE_VARIABLE 10270
#define IDS_VARIABLE_NUMBERED 10271
// What an object kind calls its variable slots in the join dialog ("Curve %d" numbered from 1).
#define IDS_SLOT_ENABLE 30910
#define IDS_SLOT_VALUE 30911
#define IDS_SLOT_SOURCE 30912
#define IDS_SLOT_CURVE 30913

// ---- property dialogs of objects

// Appended to an object's display name in the title of its property dialog.
#define IDS_PROPERTIES_TITLE 1999

#define IDD_DYNAMIC_TEXT 109
#define IDD_HORIZONTAL_BAR 113
#define IDD_VERTICAL_BAR 114
#define IDD_COLOR_TABLE 119
#define IDD_TWO_STATE_BUTTON 123
#define IDD_X_MOVE_BITMAP 124
#define IDD_Y_MOVE_BITMAP 125
#define IDD_MOVE_BITMAP 126
#define IDD_STATE_BITMAP 127
#define IDD_STATE_COLOR 128
#define IDD_VERTICAL_BAR_NEW 138
#define IDD_HORIZONTAL_BAR_NEW 139
#define IDD_SET_VALUE 141
#define IDD_QUARTER_METER 107
#define IDD_ROUND_METER 108
#define IDD_MARK_SCALE_H 111
#define IDD_MARK_SCALE_V 112
#define IDD_THERMOMETER 115
#define IDD_GRAPH_XY 144
#define IDD_GRAPH_COLORS 145
#define IDD_XY_MOVE_BITMAP 142

// Controls of one role in every object dialog: the layout-flags button and the preview pane.
#define IDC_LAYOUT_FLAGS 10
#define IDC_PREVIEW 2109
// The old bars' button that opens the threshold colour table.
#define IDC_COLOR_TABLE 9

#define IDC_NO_BACKGROUND 2105
#define IDC_BACKGROUND_COLOR 2106
#define IDC_FOREGROUND_COLOR 2107
#define IDC_ALIGN_LEFT 2127
#define IDC_ALIGN_RIGHT 2128
#define IDC_ALIGN_CENTER 2129
#define IDC_FONT 2130
#define IDC_FONT_FOLLOWS_ZOOM 2131
#define IDC_CAPTION 2132
// Vertical alignment top, bottom, middle; in the bar dialogs reversed and normal direction.
#define IDC_ALIGN_TOP 2134
#define IDC_ALIGN_BOTTOM 2135
#define IDC_ALIGN_MIDDLE 2136
#define IDC_BROWSE_BITMAP 2138
#define IDC_RANGE_LOW 2139
#define IDC_RANGE_HIGH 2140
#define IDC_TYPE_LONG 2143
#define IDC_TYPE_FLOAT 2144
#define IDC_TYPE_TEXT 2145
#define IDC_SINGLE_LINE 2147
#define IDC_TEST_VALUE 2148
#define IDC_FRAME 2149
// The scales' and meters' counts of major intervals and minor marks, and their marks' colour.
#define IDC_MAJOR_COUNT 2141
#define IDC_MARK_COLOR 2151
#define IDC_MINOR_COUNT 2152
#define IDC_NEEDLE_COLOR 2150
#define IDC_NEEDLE_SHADOW 2153
// The dynamic text's decimals of floats.
#define IDC_DECIMALS 2154
#define IDC_BITMAP_FILE 2155
#define IDC_ZOOM_BY_HEIGHT 2158
// Long values in hexadecimal, floats in the general form; the least number of digits.
#define IDC_HEX_OR_GENERAL 2159
#define IDC_DIGITS 2160
#define IDC_TRANSPARENT 2161
#define IDC_CURRENT_BAND 2162
#define IDC_BAND_LOW 2163
#define IDC_BAND_HIGH 2164
// The number of looks of a button, the number of bands of a colour table.
#define IDC_STATE_COUNT 2165
#define IDC_COLOR_MODE_0 2166
#define IDC_COLOR_MODE_1 2167
#define IDC_COLOR_MODE_2 2168
#define IDC_OPERABLE 2169
#define IDC_POLARITY 2175
#define IDC_PRESSED 2176
#define IDC_BUTTON_FRAME 2179
#define IDC_TRANSPARENT_COLOR 2201
// The colours of the bar's limits 3 (1), 2 (2), 1 (3) and 0 (4).
#define IDC_LIMIT_COLOR_1 2237
#define IDC_LIMIT_COLOR_2 2238
#define IDC_LIMIT_COLOR_3 2239
#define IDC_LIMIT_COLOR_4 2240
#define IDC_SHOW_LIMIT_0 2242
#define IDC_SHOW_LIMIT_1 2243
#define IDC_SHOW_LIMIT_2 2244
#define IDC_SHOW_LIMIT_3 2245
#define IDC_GRADIENT_END 2248
#define IDC_GRADIENT_START 2249
#define IDC_TRANSPARENT_BITMAP 2252
#define IDC_ALIGN_BITMAP 2253
#define IDC_STATE_SPIN 2266
// What the set-value button writes: its preset or the value of a source variable.
#define IDC_FROM_PRESET 2270
#define IDC_FROM_SOURCE 2271
#define IDC_ON_VALUE_ONE 2273
#define IDC_ON_VALUE_MINUS_ONE 2274
#define IDC_VALUE_TEXTS 2392
#define IDC_VALUE_TEXT 2393
#define IDC_VALUE_TEXT_LABEL 2394
// The dynamic text's number format mask and its switch.
#define IDC_USE_MASK 2668
#define IDC_MASK 2669
// The XY graph: its number of segments, where its coordinates come from, its segment colours
// and visibility, and its ranges; the colour table's length and the colour edited.
#define IDC_SEGMENT_COUNT 2220
#define IDC_X_CUMULATIVE 2429
#define IDC_Y_CUMULATIVE 2430
#define IDC_ONE_COLOR 2431
#define IDC_ALL_VISIBLE 2432
#define IDC_X_RANGE_FIXED 2433
#define IDC_Y_RANGE_FIXED 2434
#define IDC_COLOR_INDEX 2435
#define IDC_COLORS 2436
#define IDC_X_FROM_INDEX 2437
#define IDC_Y_FROM_INDEX 2438
#define IDC_COLOR_COUNT 2439
#define IDC_COLOR_CURRENT 2440
#define IDC_MIN_X 2676
#define IDC_MIN_Y 2677
#define IDC_MAX_X 2678
#define IDC_MAX_Y 2679

// The bitmap objects' transparency box and transparent colour button.
#define IDC_BITMAP_TRANSPARENT 2105
#define IDC_BITMAP_TRANSPARENT_COLOR 2106
// The state colour's shape: a rectangle or an ellipse.
#define IDC_SHAPE_RECTANGLE 2211
#define IDC_SHAPE_ELLIPSE 2212
// The moving bitmap's place shown: its x and y.
#define IDC_PLACE_X 2122
#define IDC_PLACE_Y 2123
// The moving bitmaps' direction (forward: from the left or top edge), mouse margins, limited
// travel of each axis, overhangs (near, far; the second axis's in 2134 and 2131) and the
// two-axis bitmap's values and ranges.
#define IDC_DIRECTION_FORWARD 2122
#define IDC_DIRECTION_BACKWARD 2123
#define IDC_Y_DIRECTION_FORWARD 2120
#define IDC_Y_DIRECTION_BACKWARD 2121
#define IDC_MARGIN_1 2177
#define IDC_MARGIN_2 2178
#define IDC_LIMITED_X 2268
#define IDC_LIMITED_Y 2269
#define IDC_OVERHANG_NEAR 2127
#define IDC_OVERHANG_FAR 2128
#define IDC_Y_OVERHANG_NEAR 2134
#define IDC_Y_OVERHANG_FAR 2131
#define IDC_X_VALUE 2674
#define IDC_Y_VALUE 2675
#define IDC_X_MINIMUM 2676
#define IDC_Y_MINIMUM 2677
#define IDC_X_MAXIMUM 2678
#define IDC_Y_MAXIMUM 2679

// ---- the arrow's, the frame's, the dynamic bitmap's and the text chosen by value's dialogs
#define IDD_FRAME 100
#define IDD_ARROW 106
#define IDD_DYNAMIC_BITMAP 121
#define IDD_TEXT_BY_VALUE 122
// The frame's pen styles: solid, dash, dot, dash-dot, dash-dot-dot.
#define IDC_PEN_SOLID 2100
#define IDC_PEN_DASH 2101
#define IDC_PEN_DOT 2102
#define IDC_PEN_DASH_DOT 2103
#define IDC_PEN_DASH_DOT_DOT 2104
#define IDC_LINE_WIDTH 2108
#define IDC_DIRECTION_UP 2120
#define IDC_DIRECTION_DOWN 2121
#define IDC_DIRECTION_LEFT 2122
#define IDC_DIRECTION_RIGHT 2123
// The arrow's size, shown one more than it is.
#define IDC_ARROW_SIZE 2125
#define IDC_SHAPE_ROUND 2212
#define IDC_LOOK_PLAIN 2214
#define IDC_LOOK_SUNKEN 2215
#define IDC_LOOK_RAISED 2216
#define IDC_LOOK_TWO_COLOUR 2217

// ---- the dialogs of the connector, the rectangle, the static bitmap, the recipe text and the
// text object (the line object's is the line item's)
#define IDD_CONNECTOR 104
#define IDD_RECTANGLE 105
#define IDD_STATIC_BITMAP 101
#define IDD_RECIPE_TEXT 131
#define IDD_TEXT 102
// The text object's rotation list, minimum height, and its template text index with its switch.
#define IDC_TEXT_ROTATION 2251
#define IDC_TEXT_MIN_HEIGHT 2256
#define IDC_TEXT_INDEX_ON 2264
#define IDC_TEXT_INDEX 2265
// On: the name of the recipe that holds the variant; off: the variant's own.
#define IDC_RECIPE_NAME 2182
#define IDC_CONNECTOR_SIZE 2125
// The rectangle's fills: solid, then the hatches in the order of their buttons.
#define IDC_FILL_SOLID 2100
#define IDC_FILL_HORIZONTAL 2110
#define IDC_FILL_VERTICAL 2111
#define IDC_FILL_BDIAGONAL 2112
#define IDC_FILL_FDIAGONAL 2113
#define IDC_FILL_CROSS 2114
#define IDC_FILL_DIAGCROSS 2115
#define IDC_SHAPE_OUTLINE 2126
#define IDC_SHAPE_ROUNDED 2157
#define IDC_BORDER_NONE 2214
#define IDC_BORDER_SUNKEN 2215
#define IDC_BORDER_RAISED 2216

// ---- The spin control's dialog (directions 2120-2123, range 2139/2140 and types 2143/2144
// as above).
#define IDD_SPIN 118
#define IDC_SPIN_STEP 2156

// ---- The step button's dialog (current state 2148 with its up-down control 2266, state count
// 2165, pressed look 2176 and the face controls as above).
#define IDD_STEP_BUTTON 129
#define IDC_STEPS_UP 2156
#define IDC_WRAP_AROUND 2180
#define IDC_TWO_LOOKS 2391

// ---- The page switch's dialog (pressed look 2176, frame 2179 and the face controls as above).
#define IDD_SWITCH_PAGE 130
#define IDC_SWITCH_TWO_LOOKS 2165
#define IDC_TARGET_PAGE 2181

// ---- The template switch's dialog (two looks 2165, pressed look 2176, frame 2179, target
// 2181 and the face controls as above).
#define IDD_SWITCH_TEMPLATE 140
#define IDC_TITLE_FROM_CAPTION 2254
#define IDC_WINDOW_TITLE 2255
#define IDC_TEMPLATE_TEXTS 2260
#define IDC_TEXT_ADD 2261
#define IDC_TEXT_UP 2262
#define IDC_TEXT_DOWN 2263
#define IDC_TEXT_REMOVE 2267

// ---- The trend graph's dialogs: the property dialog (132), value axis (133), time axis
// (134), plot area (135), legend (136) and the run-time dialog (143). The layout-flags button
// 10, the colour buttons 2105-2107, the font button 2130 and the up-down control 2266 are those
// above.
#define IDD_TREND_GRAPH 132
#define IDD_TREND_VALUE_AXIS 133
#define IDD_TREND_TIME_AXIS 134
#define IDD_TREND_PLOT 135
#define IDD_TREND_LEGEND 136
#define IDD_TREND_RUNTIME 143
#define IDC_TG_SPAN 2193
#define IDC_TG_INTERVAL 2191
#define IDC_TG_SHIFT 2190
#define IDC_TG_HISTORY_START 2192
#define IDC_TG_SPAN_DAYS_HINT 2421
#define IDC_TG_SPAN_DASH_HINT 2422
#define IDC_TG_SPAN_TIME_HINT 2423
#define IDC_TG_SAVED_TIMES 2424
#define IDC_TG_START_HINT 2425
#define IDC_TG_LAG 2207
#define IDC_TG_LAG_SWITCH 2272
#define IDC_TG_HISTORY_AT_START 2208
#define IDC_TG_CURVE_COUNT 2220
#define IDC_TG_CURVE 2221
#define IDC_TG_CURVE_COLOR 2200
#define IDC_TG_STYLE_LINE 2225
#define IDC_TG_STYLE_STEPS 2226
#define IDC_TG_STYLE_ROUND 2227
#define IDC_TG_STYLE_SQUARE 2228
#define IDC_TG_FILL 2230
#define IDC_TG_HOLD 434
#define IDC_TG_DIVIDER 2231
#define IDC_TG_SAMPLES 2232
#define IDC_TG_GRID_LAYER 430
#define IDC_TG_LIMIT_LAYER 431
#define IDC_TG_CURRENT_CURVE 432
#define IDC_TG_GRID_FIRST 433
#define IDC_TG_EXACT_SCALE 2250
#define IDC_TG_TOOL_STRIP 2683
#define IDC_TG_STRIP_BELOW 2684
#define IDC_TG_TIME_AXIS 2183
#define IDC_TG_VALUE_AXIS 2184
#define IDC_TG_PLOT 2185
#define IDC_TG_LEGEND 2186
#define IDC_TG_AXIS_OPTION 2189
#define IDC_TG_VERTICAL_LABELS 2395
#define IDC_TG_STEP_THREE 2198
#define IDC_TG_ENGINEERING 2199
#define IDC_TG_RANGE_FROM_VARIABLE 2247
#define IDC_TG_FIXED_SCALE 2680
#define IDC_TG_AXIS_MIN 2205
#define IDC_TG_AXIS_MAX 2206
#define IDC_TG_DIGITS 2426
#define IDC_TG_WIDTH 2427
#define IDC_TG_WIDTH_PICTURE 2428
#define IDC_TG_PLOT_COLOR 2201
#define IDC_TG_GRID_COLOR 2202
#define IDC_TG_FRAME_COLOR 2203
#define IDC_TG_LIMIT1 2384
#define IDC_TG_LIMIT2 2385
#define IDC_TG_LIMIT3 2386
#define IDC_TG_LIMIT4 2387
#define IDC_TG_OUTER_LIMIT_COLOR 2381
#define IDC_TG_INNER_LIMIT_COLOR 2382
#define IDC_TG_LIMIT_ZONES 454
#define IDC_TG_FRAME_NONE 2213
#define IDC_TG_FRAME_OUTLINE 2214
#define IDC_TG_FRAME_3D 2215
#define IDC_TG_FRAME_BUTTON 2216
#define IDC_TG_BOX_FRAME_COLOR 2204
#define IDC_TG_SHOW_NAME 2670
#define IDC_TG_SHOW_DESCRIPTION 2671
#define IDC_TG_SHOW_UNIT 2672
#define IDC_TG_GENERAL_FORMAT 2673
#define IDC_TG_UNIT_TEXT 2188
#define IDC_TG_ALL_CURVES 2681
#define IDC_TG_LEGEND_ROWS 2682
