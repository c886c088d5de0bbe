import Qt3D.Core 2.15
import Qt3D.Render 2.15
import Vesk 1.0

// One page of the book's 3-D scene: a bending page mesh lying at `position`, showing a half of the
// spread picture through the page material.
Entity {
    id: page

    property vector3d position
    property alias geometry: page_geometry
    property alias material: page_material

    components: [
        Transform { translation: page.position },
        GeometryRenderer { geometry: PageGeometry { id: page_geometry } },
        PageMaterial { id: page_material }
    ]
}
