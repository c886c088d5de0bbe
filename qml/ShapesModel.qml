import QtQuick 2.12

// The shapes of the palette, in the order they are offered; the icon's base name is the shape kind.
ListModel {
    ListElement { icon: "qrc:/files/palette/shapes/circle.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/ellipse.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/squad.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/squad_3d.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/triangle1.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/triangle2.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/triangle3.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/parallelepiped.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/rect1.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/rect2.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/rect3.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/triangle_3d.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/polygon5.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/polygon6.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/polygon8.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/pyramid_3d.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/rhombus.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/star.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/cross.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/pyramid2_3d.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/rect_round.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/strange_rect.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/wide_polygon6.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/cone.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/line.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/dot_line.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/dot2_line.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/polygon5_3d.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/arrow1.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/arrow2.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/arrow3.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/polygon6_3d.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/figure_for_text1.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/figure_for_text2.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/figure_for_text3.svg" }
    ListElement { icon: "qrc:/files/palette/shapes/cylinder_3d.svg" }
}
