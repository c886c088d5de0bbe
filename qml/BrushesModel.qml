import QtQuick 2.12

// The brushes of the palette, in the order they are offered. `preview` is a URL ("#" written "%23");
// `file` is the resource path handed to the canvas as it is.
ListModel {
    ListElement { type: "pen"; file: ":/brushes/classic/brush.myb"; minSize: 0.15; maxSize: 1; preview: "qrc:/brushes/classic/brush_prev.png" }
    ListElement { type: "brush_spray"; file: ":/brushes/quorvel/spray.myb"; minSize: 2; maxSize: 12; preview: "qrc:/brushes/quorvel/spray_prev.png" }
    ListElement { type: "brush_coarse_bulk"; file: ":/brushes/classic/coarse_bulk_3.myb"; minSize: 1; maxSize: 12; preview: "qrc:/brushes/classic/coarse_bulk_3_prev.png" }
    ListElement { type: "marker"; file: ":/brushes/classic/calligraphy.myb"; minSize: 3; maxSize: 26; preview: "qrc:/brushes/classic/calligraphy_prev.png" }
    ListElement { type: "brush_watercolor_glazing"; file: ":/brushes/quorvel/watercolor_glazing.myb"; minSize: 2; maxSize: 16; preview: "qrc:/brushes/quorvel/watercolor_glazing_prev.png" }
    ListElement { type: "brush_flat"; file: ":/brushes/Tembrik/Flat2#1.myb"; minSize: 0.3; maxSize: 2; preview: "qrc:/brushes/Tembrik/Flat2%231_prev.png" }
    ListElement { type: "brush"; file: ":/brushes/experimental/subtle_pencil.myb"; minSize: 0.2; maxSize: 2; preview: "qrc:/brushes/experimental/subtle_pencil_prev.png" }
    ListElement { type: "brush_particules"; file: ":/brushes/experimental/particules_3.myb"; minSize: 1; maxSize: 6; preview: "qrc:/brushes/experimental/particules_3_prev.png" }
    ListElement { type: "brush_leaves"; file: ":/brushes/experimental/leaves.myb"; minSize: 2; maxSize: 10; preview: "qrc:/brushes/experimental/leaves_prev.png" }
    ListElement { type: "brush_fountain"; file: ":/brushes/Tembrik/Fountain_SF#1.myb"; minSize: 2; maxSize: 12; preview: "qrc:/brushes/Tembrik/Fountain_SF%231_prev.png" }
    ListElement { type: "brush_sketch"; file: ":/brushes/morvish/Sketch_1.myb"; minSize: 1; maxSize: 12; preview: "qrc:/brushes/morvish/Sketch_1_prev.png" }
    ListElement { type: "brush_oil"; file: ":/brushes/skellan/oil-01-paint.myb"; minSize: 2; maxSize: 16; preview: "qrc:/brushes/skellan/oil-01-paint_prev.png" }
    ListElement { type: "brush_texture"; file: ":/brushes/skellan/texture-03.myb"; minSize: 3; maxSize: 6; preview: "qrc:/brushes/skellan/texture-03_prev.png" }
    ListElement { type: "brush_glow"; file: ":/brushes/experimental/glow.myb"; minSize: 1; maxSize: 14; preview: "qrc:/brushes/experimental/glow_prev.png" }
    ListElement { type: "brush_feathers"; file: ":/brushes/Tembrik/Tail_Feathers.myb"; minSize: 2; maxSize: 8; preview: "qrc:/brushes/Tembrik/Tail_Feathers_prev.png" }
    ListElement { type: "brush_charcoal"; file: ":/brushes/classic/charcoal.myb"; minSize: 2; maxSize: 8; preview: "qrc:/brushes/classic/charcoal_prev.png" }
}
